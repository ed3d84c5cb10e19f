#pragma once

#include <QWidget>

class StyledLabel;
class SymbolLabel;

// One feature of the application in a first-run window: a blue symbol, the title (medium
// weight) over a caption.
//   column->addWidget(new FeatureRow(QStringLiteral("waveform"),
//       QStringLiteral("Dictate anywhere"), QStringLiteral("Press a shortcut and speak")));
class FeatureRow : public QWidget
{
    Q_OBJECT
public:
    FeatureRow(const QString& icon, const QString& title, const QString& description,
        QWidget* parent = nullptr);

    SymbolLabel* iconLabel() const { return m_icon; }
    StyledLabel* titleLabel() const { return m_title; }
    StyledLabel* descriptionLabel() const { return m_description; }

private:
    SymbolLabel* m_icon;
    StyledLabel* m_title;
    StyledLabel* m_description;
};
