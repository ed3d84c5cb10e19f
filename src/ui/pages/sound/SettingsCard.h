#pragma once

#include <QWidget>

class CardFrame;
class QVBoxLayout;

// The frame the Sound page's settings cards share: the section header above a rounded panel
// whose controls stand 16 apart and 16 inset.
class SettingsCard : public QWidget
{
    Q_OBJECT
public:
    SettingsCard(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    QVBoxLayout* controls() const { return m_controls; }

private:
    QVBoxLayout* m_controls;
};
