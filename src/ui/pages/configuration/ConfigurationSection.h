#pragma once

#include <QWidget>

class CardFrame;
class OptionRow;
class QVBoxLayout;

// The frame every section of the Configuration page shares: its header, then a card, then
// (for some) a line below the card.
class ConfigurationSection : public QWidget
{
    Q_OBJECT
public:
    ConfigurationSection(const QString& title, const QString& icon, QWidget* parent = nullptr);

    CardFrame* card() const { return m_card; }
    // Adds a widget below the card; a zero alignment gives it the full width.
    void addBelowCard(QWidget* widget, Qt::Alignment alignment = Qt::AlignLeft);

protected:
    // The card's column, 12 apart and inset 16; sections of option rows set both to 0.
    QVBoxLayout* cardColumn() const;
    // Fills the card with option rows, edge to edge, a divider indented 44 between two rows.
    void setOptionRows(const QList<OptionRow*>& rows);
    // A switch's box is filled with the page colour, so it stands out on the card in a dark
    // theme too.
    static void setOnCard(QWidget* toggle);

private:
    QVBoxLayout* m_column;
    CardFrame* m_card;
};
