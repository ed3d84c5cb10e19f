#pragma once

#include <QWidget>

class StyledLabel;

// A setting row: a label over its description on the left, the control on the right.
//   column->addWidget(new ShortcutRow(QStringLiteral("Toggle Recording"),
//       QStringLiteral("Press to start/stop recording"), recorder));
class ShortcutRow : public QWidget
{
    Q_OBJECT
public:
    ShortcutRow(const QString& label, const QString& description, QWidget* content,
        QWidget* parent = nullptr);

    StyledLabel* label() const { return m_label; }
    StyledLabel* description() const { return m_description; }
    QWidget* content() const { return m_content; }

private:
    StyledLabel* m_label;
    StyledLabel* m_description;
    QWidget* m_content;
};
