#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/windows/NavigationSection.h"
#include "ui/windows/PageServices.h"

class DictationControl;

class QListWidget;
class QSplitter;
class QVBoxLayout;

// The main window's content: the toolbar over a sidebar of pages (four titled groups and the
// version footer) beside the selected page. Every selection builds its page afresh from the
// services; nothing of the navigation is stored.
class MainAppView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize { 700, 500 };
    static constexpr int sidebarMinimumWidth = 180;
    static constexpr int sidebarIdealWidth = 200;
    static constexpr int sidebarMaximumWidth = 250;
    static constexpr int detailMinimumWidth = 500;
    // A page never grows wider than this: in a wide window it stays centred, its labels
    // within reading distance of their values.
    static constexpr int pageMaximumWidth = 960;

    MainAppView(
        const PageServices& services, DictationControl& dictation, QWidget* parent = nullptr);

    // The administrators' addresses, in lower case.
    static const QStringList& superAdminEmails();
    // Signed in with a profile whose lower-cased address is an administrator's.
    bool isSuperAdmin() const;

    NavigationSection selectedSection() const { return m_selectedSection; }
    // Shows a fresh page for `section`; the administrator page only while the gate holds
    // (Home otherwise).
    void setSelectedSection(NavigationSection section);
    QWidget* currentPage() const { return m_page; }

    // A new page for `section`, owned by the caller.
    QWidget* makePage(NavigationSection section);

signals:
    void selectedSectionChanged(NavigationSection section);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildSidebar();
    void fillSidebar();
    void selectSidebarRow(NavigationSection section);
    void signInStateChanged();

    PageServices m_services;
    DictationControl& m_dictation;
    NavigationSection m_selectedSection = NavigationSection::home;
    QSplitter* m_split = nullptr;
    QListWidget* m_sidebar = nullptr;
    QWidget* m_detail = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QWidget* m_page = nullptr;
};
