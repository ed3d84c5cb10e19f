#pragma once

#include <QWidget>

class CardFrame;
class QBoxLayout;
class QCheckBox;
class QVBoxLayout;
class StyledLabel;

// One section of a settings tab's grouped form: an optional header above a card of rows and
// an optional footer under it.
class SettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsSection(const QString& header = QString(), QWidget* parent = nullptr);

    QVBoxLayout* rows() const;
    void setFooter(const QString& text);
    // A switch (check box) row; the caller binds it.
    QCheckBox* addSwitch(const QString& text, const QString& objectName);
    // A label, a flexible space and the given control.
    void addLabelledRow(const QString& label, QWidget* control);
    // A hidden red line in the card for what went wrong; shown by whoever sets its text.
    StyledLabel* addFailureLine(const QString& objectName);

private:
    CardFrame* m_card;
    StyledLabel* m_footer = nullptr;
};

// A tab's scrolling column of sections, set in by the standard margin.
QVBoxLayout* settingsTabColumn(QWidget* tab);
