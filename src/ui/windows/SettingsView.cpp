/*
 * Builds the settings window: a Close button row above a fixed-size tab widget with five tabs.
 * General, Model, Output and Advanced share the one view model; Shortcuts takes the shortcut and
 * hotkey services, and Advanced also takes the AI service. Close and Escape both close the view.
 * The tab area is 500 wide and tall enough for the General tab's whole content, and the window
 * then fixes itself to its size hint. presentOver places a hidden view over a visible anchor or
 * the primary screen, keeps it inside the available area, then shows, raises and activates it.
 */
#include "ui/windows/SettingsView.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/settings/AdvancedSettingsTab.h"
#include "ui/settings/GeneralSettingsTab.h"
#include "ui/settings/ModelSettingsTab.h"
#include "ui/settings/OutputSettingsTab.h"
#include "ui/settings/ShortcutsSettingsTab.h"

SettingsView::SettingsView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(services.model))
    , m_tabs(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("Settings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);

    auto* bar = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeSettings"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    bar->addWidget(close);
    bar->addStretch(1);
    column->addLayout(bar);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    const QColor tint = Theme::color(NamedColor::secondary);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->addTab(new GeneralSettingsTab(m_viewModel), ui::symbol(QStringLiteral("gear"), tint),
        QStringLiteral("General"));
    m_tabs->addTab(new ModelSettingsTab(m_viewModel), ui::symbol(QStringLiteral("cpu"), tint),
        QStringLiteral("Model"));
    m_tabs->addTab(new ShortcutsSettingsTab(services.shortcuts, services.hotkeys),
        ui::symbol(QStringLiteral("keyboard"), tint), QStringLiteral("Shortcuts"));
    m_tabs->addTab(new OutputSettingsTab(m_viewModel), ui::symbol(QStringLiteral("doc.text"), tint),
        QStringLiteral("Output"));
    m_tabs->addTab(new AdvancedSettingsTab(m_viewModel, services.aiService),
        ui::symbol(QStringLiteral("slider.horizontal.3"), tint), QStringLiteral("Advanced"));
    // Tall enough to show the General tab whole; the longer tabs scroll.
    int height = 400;
    if (auto* general = m_tabs->widget(0)->findChild<QScrollArea*>()) {
        // chrome is the tab widget's hint minus the first page's hint, which is the tab bar and
        // frame. Example: a tab hint of 450 and a page hint of 400 give a chrome of 50. Scroll
        // content 520 tall then gives max(400, 570) = 570. If General has no scroll area, the
        // height stays 400.
        const int chrome = m_tabs->sizeHint().height() - m_tabs->widget(0)->sizeHint().height();
        height = std::max(height, general->widget()->sizeHint().height() + chrome);
    }
    m_tabs->setFixedSize(500, height);
    column->addWidget(m_tabs, 0, Qt::AlignHCenter);
    // Fixing to sizeHint after the tabs are fixed makes the window exactly the bar, the tabs and
    // the margins, and it cannot be resized.
    setFixedSize(sizeHint());
}

void SettingsView::presentOver(const QWidget* anchor)
{
    // A position is chosen only while hidden. A view already shown keeps its place and is only
    // brought forward.
    if (!isVisible()) {
        // A hidden or minimized anchor gives no useful centre, so the primary screen's centre is
        // used instead.
        const bool overAnchor = anchor && anchor->isVisible() && !anchor->isMinimized();
        const QScreen* screen = overAnchor ? anchor->screen() : QGuiApplication::primaryScreen();
        // With no screen, the view shows wherever it already is.
        if (screen) {
            const QRect available = screen->availableGeometry();
            QRect frame(QPoint(), size());
            frame.moveCenter(overAnchor ? anchor->frameGeometry().center() : available.center());
            // Whole on the screen, even over a window that is partly off it.
            frame.moveLeft(std::clamp(frame.left(), available.left(),
                std::max(available.left(), available.right() + 1 - frame.width())));
            frame.moveTop(std::clamp(frame.top(), available.top(),
                std::max(available.top(), available.bottom() + 1 - frame.height())));
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}
