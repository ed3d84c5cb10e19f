#pragma once

#include <QWidget>

#include "ui/windows/NavigationSection.h"
#include "ui/windows/PageServices.h"

class DictationControl;

class QLabel;
class QListWidget;

// The main window's content: a sidebar of pages beside the selected page. The pages
// themselves come with their own screens; until then each shows its title.
class MainAppView : public QWidget
{
    Q_OBJECT
public:
    MainAppView(
        const PageServices& services, DictationControl& dictation, QWidget* parent = nullptr);

    NavigationSection selectedSection() const { return m_selectedSection; }
    void setSelectedSection(NavigationSection section);

private:
    PageServices m_services;
    DictationControl& m_dictation;
    NavigationSection m_selectedSection = NavigationSection::home;
    QListWidget* m_sidebar;
    QLabel* m_page;
};
