#pragma once

#include <QWidget>

class StyledLabel;
class SymbolLabel;

// The title row of a page section: a symbol in the secondary colour beside the title in the
// headline style, 8 apart.
//   column->addWidget(new SectionHeader(QStringLiteral("Audio Input"),
//   QStringLiteral("mic.fill")));
class SectionHeader : public QWidget
{
    Q_OBJECT
public:
    SectionHeader(const QString& title, const QString& icon, QWidget* parent = nullptr);

    StyledLabel* titleLabel() const { return m_title; }
    SymbolLabel* iconLabel() const { return m_icon; }

private:
    SymbolLabel* m_icon;
    StyledLabel* m_title;
};
