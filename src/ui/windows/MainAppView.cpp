/*
 * Lays out the main window as a toolbar over a splitter holding the navigation sidebar and a
 * detail pane that shows one page at a time. Choosing a sidebar row calls setSelectedSection,
 * which drops the current page, builds a new one through makePage from the shared services and
 * emits selectedSectionChanged. fillSidebar rebuilds the list at construction and on each sign-in
 * change, since the admin row appears only for a super-administrator. Signal blockers keep the
 * rebuild and reselection from navigating by themselves. An event filter centres pages in the
 * detail pane with margins, so they never grow wider than pageMaximumWidth.
 */
#include "ui/windows/MainAppView.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include "account/SignInStatus.h"
#include "audio/AudioDiagnostics.h"
#include "dictation/AudioRecorder.h"
#include "dictation/DictationControl.h"
#include "platform/FileRevealer.h"
#include "ui/kit/Divider.h"
#include "ui/kit/FocusRingDelegate.h"
#include "ui/pages/configuration/ConfigurationView.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/pages/home/HomeView.h"
#include "ui/pages/models/ModelsLibraryView.h"
#include "ui/pages/output/StyleView.h"
#include "ui/pages/shortcuts/QuickPhrasesView.h"
#include "ui/pages/sound/SoundSettingsView.h"
#include "ui/pages/stats/StatisticsView.h"
#include "ui/pages/vocabulary/DictionaryView.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"
#include "ui/pages/account/AccountView.h"
#include "ui/pages/admin/AdminDashboardView.h"
#include "ui/windows/MicrophoneToolbarButton.h"
#include "ui/windows/ModelStatusButton.h"
#include "ui/windows/PlaceholderPage.h"

namespace {

// Rows store their NavigationSection under this role; header rows leave it unset, and that is how
// navigation tells them apart.
constexpr int kSectionRole = Qt::UserRole;
constexpr int kSidebarSymbolSize = 16;

QIcon sidebarIcon(const QString& symbol, NamedColor colour, const QPalette& palette)
{
    // The selected row sits on the highlight colour: its symbol turns to the highlighted text.
    QIcon icon;
    // The normal pixmap uses the section's own colour, taken from the palette that was passed in.
    icon.addPixmap(ui::symbolPixmap(symbol, kSidebarSymbolSize, Theme::color(colour, palette)));
    icon.addPixmap(
        ui::symbolPixmap(symbol, kSidebarSymbolSize, palette.color(QPalette::HighlightedText)),
        QIcon::Selected);
    return icon;
}

} // namespace

MainAppView::MainAppView(const PageServices& services, DictationControl& dictation, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_dictation(dictation)
{
    setMinimumSize(minimumContentSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Toolbar, divider, then the splitter, which alone gets stretch and takes all the spare
    // height.
    column->addWidget(buildToolbar());
    column->addWidget(new Divider(this));
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("splitView"));
    m_split->setHandleWidth(3);
    m_split->addWidget(buildSidebar());
    m_detail = new QWidget(m_split);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setMinimumWidth(detailMinimumWidth);
    m_detail->setBackgroundRole(QPalette::Window);
    m_detail->setAutoFillBackground(true);
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    // The filter watches the pane's resizes to recentre the page.
    m_detail->installEventFilter(this);
    m_split->addWidget(m_detail);
    // The sidebar can be dragged shut and open again; the page cannot.
    m_split->setCollapsible(0, true);
    m_split->setCollapsible(1, false);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // Starting widths only; after this, the stretch factors give any extra width to the page.
    m_split->setSizes({ sidebarIdealWidth, 600 });
    column->addWidget(m_split, 1);

    connect(&m_services.signIn, &SignInStatus::signInStateChanged, this,
        &MainAppView::signInStateChanged);
    // Builds the first page, so the view never shows an empty pane; the signal is emitted before
    // any outside connection exists.
    setSelectedSection(NavigationSection::home);
}

const QStringList& MainAppView::superAdminEmails()
{
    // Built once; entries must be lower-case, since isSuperAdmin compares a lower-cased address.
    static const QStringList emails { QStringLiteral("admin@example.com") };
    return emails;
}

bool MainAppView::isSuperAdmin() const
{
    const auto email = m_services.signIn.signedInEmail();
    // Nobody is signed in, so nobody is an administrator.
    if (!email) return false;
    // Lower-cased as it comes: an address with a stray space is not an administrator's.
    return superAdminEmails().contains(email->toLower());
}

QWidget* MainAppView::buildToolbar()
{
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    // Three equal columns keep the title in the middle of the window whatever the sides hold.
    auto* grid = new QGridLayout(toolbar);
    // The microphone menu keeps 3 px around itself for its focus ring: its fill stays 12 px
    // from the edge, and the toolbar about as high as the title's icon and margins make it.
    grid->setContentsMargins(9, 4, 12, 4);
    // Equal stretch on all three columns is what keeps the middle column centred.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(new MicrophoneToolbarButton(m_services.devices, m_services.settings, toolbar),
        0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    auto* title = new QWidget(toolbar);
    title->setObjectName(QStringLiteral("appTitle"));
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    auto* icon = new QLabel(title);
    icon->setObjectName(QStringLiteral("appIcon"));
    QIcon appIcon = QGuiApplication::windowIcon();
    // Falls back to a teal waveform symbol when the application has no window icon.
    if (appIcon.isNull())
        appIcon = QIcon(ui::symbolPixmap(
            QStringLiteral("waveform"), 24, Theme::color(NamedColor::teal, palette())));
    icon->setPixmap(appIcon.pixmap(24, 24));
    icon->setFixedSize(24, 24);
    titleRow->addWidget(icon);
    auto* name
        = new StyledLabel(QStringLiteral("Quillmar"), TextStyle::body, NamedColor::primary, title);
    name->setFont(systemFont(14, QFont::DemiBold));
    titleRow->addWidget(name);
    grid->addWidget(title, 0, 1, Qt::AlignCenter);

    grid->addWidget(
        new ModelStatusButton(m_dictation, toolbar), 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    return toolbar;
}

QWidget* MainAppView::buildSidebar()
{
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("sidebarColumn"));
    sidebar->setMinimumWidth(sidebarMinimumWidth);
    sidebar->setMaximumWidth(sidebarMaximumWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_sidebar = new QListWidget(sidebar);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(kSidebarSymbolSize, kSidebarSymbolSize));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Reached by Tab, where its current row shows the focus ring; a click only selects.
    m_sidebar->setFocusPolicy(Qt::TabFocus);
    m_sidebar->setItemDelegate(new FocusRingDelegate(m_sidebar));
    // Rounds each row and paints the selected row in the palette's highlight colours, which match
    // the Selected pixmap that sidebarIcon adds.
    m_sidebar->setStyleSheet(
        QStringLiteral("QListWidget { padding: 6px 8px; }"
                       "QListWidget::item { padding: 3px 4px; border-radius: 6px; }"
                       "QListWidget::item:selected { background: palette(highlight);"
                       " color: palette(highlighted-text); }"));
    // Both the list and its viewport take the window colour, so the sidebar blends with the
    // window.
    m_sidebar->setBackgroundRole(QPalette::Window);
    m_sidebar->viewport()->setBackgroundRole(QPalette::Window);
    column->addWidget(m_sidebar, 1);
    fillSidebar();
    // Only rows that carry section data navigate; a null item or a header row is ignored.
    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && item->data(kSectionRole).isValid())
            setSelectedSection(item->data(kSectionRole).value<NavigationSection>());
    });

    column->addWidget(new Divider(sidebar));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 0, 16, 8);
    auto* version
        = new StyledLabel(QStringLiteral("v1.0"), TextStyle::body, NamedColor::secondary, sidebar);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setFont(systemFont(10));
    version->setOpacity(0.7);
    footer->addStretch(1);
    footer->addWidget(version);
    footer->addStretch(1);
    column->addLayout(footer);
    return sidebar;
}

void MainAppView::fillSidebar()
{
    // Blocked, so neither clearing nor refilling emits currentItemChanged, and no page is rebuilt
    // here.
    const QSignalBlocker blocker(m_sidebar);
    m_sidebar->clear();
    const QPalette colours = palette();
    // Checked once for the whole fill, so every group sees the same answer.
    const bool admin = isSuperAdmin();
    for (const NavigationGroup& group : navigationGroups()) {
        auto* header = new QListWidgetItem(group.title, m_sidebar);
        // No flags, so a header can be neither selected nor focused.
        header->setFlags(Qt::NoItemFlags);
        QFont headerFont = textStyleFont(TextStyle::caption);
        headerFont.setWeight(QFont::DemiBold);
        header->setFont(headerFont);
        header->setForeground(Theme::color(NamedColor::secondary, colours));
        // A little air above every group but the first.
        if (m_sidebar->count() > 1) header->setSizeHint(QSize(0, 30));
        for (const NavigationSection section : group.sections) {
            // The admin row is left out for other users, but its group's header is still added.
            if (section == NavigationSection::admin && !admin) continue;
            const bool isAdmin = section == NavigationSection::admin;
            auto* row = new QListWidgetItem(
                isAdmin ? QStringLiteral("Admin Dashboard") : rawValue(section), m_sidebar);
            row->setData(kSectionRole, QVariant::fromValue(section));
            row->setIcon(sidebarIcon(
                symbolName(section), isAdmin ? NamedColor::orange : NamedColor::accent, colours));
            if (isAdmin) row->setForeground(Theme::color(NamedColor::orange, colours));
        }
    }
    // Puts the selection back on the current section; if that row is gone, as the admin row is
    // after signing out, no row is selected until signInStateChanged switches pages.
    selectSidebarRow(m_selectedSection);
}

void MainAppView::selectSidebarRow(NavigationSection section)
{
    // Blocked, so that moving the selection here does not call setSelectedSection again.
    const QSignalBlocker blocker(m_sidebar);
    for (int index = 0; index < m_sidebar->count(); ++index) {
        QListWidgetItem* row = m_sidebar->item(index);
        if (row->data(kSectionRole).isValid()
            && row->data(kSectionRole).value<NavigationSection>() == section) {
            m_sidebar->setCurrentItem(row);
            // The first matching row wins.
            return;
        }
    }
}

bool MainAppView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_detail && event->type() == QEvent::Resize) {
        // For example, a width of 1000 with a maximum of 800 leaves 200, so 100 on each side; 201
        // gives 100 on the left and 101 on the right, and a narrower pane gives 0.
        const int spare = std::max(0, m_detail->width() - pageMaximumWidth);
        m_detailLayout->setContentsMargins(spare / 2, 0, spare - spare / 2, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void MainAppView::setSelectedSection(NavigationSection section)
{
    // Without the right, the admin section falls back to home, even when it is asked for directly.
    if (section == NavigationSection::admin && !isSuperAdmin()) section = NavigationSection::home;
    m_selectedSection = section;
    selectSidebarRow(section);
    if (m_page) {
        // The old page may be the one that asked for this switch: let it return first.
        m_detailLayout->removeWidget(m_page);
        // Hidden at once so it does not paint during the moment before it is deleted.
        m_page->hide();
        m_page->deleteLater();
    }
    // makePage always returns a new page without a parent; setParent moves it into the detail
    // pane.
    m_page = makePage(section);
    m_page->setParent(m_detail);
    m_detailLayout->addWidget(m_page);
    m_page->show();
    emit selectedSectionChanged(section);
}

void MainAppView::signInStateChanged()
{
    fillSidebar();
    // The sidebar is rebuilt first, so the home row exists when the view leaves an admin page that
    // the user has lost the right to see.
    if (m_selectedSection == NavigationSection::admin && !isSuperAdmin())
        setSelectedSection(NavigationSection::home);
}

QWidget* MainAppView::makePage(NavigationSection section)
{
    switch (section) {
    case NavigationSection::home:
        return new HomeView(m_dictation, m_services.devices, m_services.settings,
            m_services.pasteboard, m_services.audioCheck);
    case NavigationSection::history:
        // HistoryView takes its dependencies as a single braced set, together with the system file
        // revealer and the default recordings folder.
        return new HistoryView({ m_dictation, m_services.store, m_services.clipboard,
            m_services.clock, m_services.prompter, platform::FileRevealer::system(),
            AudioRecorder::defaultRecordingsFolder() });
    case NavigationSection::statistics: {
        auto* page = new StatisticsView(m_services.statistics);
        // The page is the receiver of the connection below, so the connection ends when the page
        // is deleted.
        page->setShortcut(m_dictation.mainShortcut());
        // A shortcut re-recorded while the page is shown is the one its invitation names.
        connect(&m_dictation, &DictationControl::mainShortcutChanged, page,
            [this, page] { page->setShortcut(m_dictation.mainShortcut()); });
        return page;
    }
    case NavigationSection::quickPhrases:
        return new QuickPhrasesView(m_services.quickPhrases);
    case NavigationSection::dictionary:
        return new DictionaryView(m_services.dictionary);
    case NavigationSection::style:
        return new StyleView(m_services.settings);
    case NavigationSection::configuration:
        return new ConfigurationView(
            m_services.settings, m_services.launchAtLogin, m_services.shortcuts);
    case NavigationSection::sound:
        return new SoundSettingsView(
            m_services.devices, m_services.settings, m_services.audioCheck, m_services.clock);
    case NavigationSection::models:
        return new ModelsLibraryView(m_dictation, m_services.settings, ModelCategory::all);
    case NavigationSection::account:
        return new AccountView(m_services.auth, m_services.store, m_services.prompter);
    case NavigationSection::admin:
        // Reached only after setSelectedSection has allowed the admin section.
        return new AdminDashboardView(m_services.admin, m_services.clock);
    }
    // Used only for a section value that the switch does not list.
    return new PlaceholderPage(rawValue(section));
}
