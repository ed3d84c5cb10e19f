/*
 * Builds the Home page by placing four cards in a PageScrollArea's column, in a fixed order
 * followed by a stretch, and hands each card only the services it uses.
 */
#include "ui/pages/home/HomeView.h"

#include <QVBoxLayout>

#include "ui/kit/PageScrollArea.h"
#include "ui/pages/home/QuickActionsCard.h"
#include "ui/pages/home/RecentActivityCard.h"
#include "ui/pages/home/RecordingInfoCard.h"
#include "ui/pages/home/StatusCard.h"

HomeView::HomeView(DictationControl& dictation, AudioDeviceService& devices, UserSettings& settings,
    PasteboardService& pasteboard, AudioQuickCheck& audioCheck, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    layout->addWidget(page);
    // Cards are parented to the scroll area's content widget, so they are destroyed with the page.
    m_status = new StatusCard(dictation, settings, page->content());
    m_actions = new QuickActionsCard(dictation, page->content());
    m_recording = new RecordingInfoCard(dictation, devices, settings, audioCheck, page->content());
    m_recent = new RecentActivityCard(dictation, pasteboard, page->content());
    page->column()->addWidget(m_status);
    page->column()->addWidget(m_actions);
    page->column()->addWidget(m_recording);
    page->column()->addWidget(m_recent);
    // The trailing stretch keeps the cards packed at the top when they are shorter than the
    // viewport.
    page->column()->addStretch(1);
}
