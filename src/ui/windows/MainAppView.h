#pragma once

#include <QWidget>

#include "ui/windows/NavigationSection.h"

class QLabel;
class QListWidget;

// The main window's content: a sidebar of pages beside the selected page. The pages
// themselves come with their own screens; until then each shows its title.
class MainAppView : public QWidget
{
    Q_OBJECT
public:
    explicit MainAppView(QWidget* parent = nullptr);

    NavigationSection selectedSection() const { return m_selectedSection; }
    void setSelectedSection(NavigationSection section);

private:
    NavigationSection m_selectedSection = NavigationSection::home;
    QListWidget* m_sidebar;
    QLabel* m_page;
};
