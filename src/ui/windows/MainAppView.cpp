#include "ui/windows/MainAppView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

MainAppView::MainAppView(const PageServices& services, DictationControl& dictation, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_dictation(dictation)
    , m_sidebar(new QListWidget(this))
    , m_page(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The administrator page is offered only to administrators, which needs a signed-in
    // profile: it is left out here.
    for (const auto section : allNavigationSections()) {
        if (section == NavigationSection::admin) continue;
        auto* item = new QListWidgetItem(rawValue(section), m_sidebar);
        item->setData(Qt::UserRole, QVariant::fromValue(section));
    }
    m_sidebar->setFixedWidth(200);
    m_page->setTextFormat(Qt::PlainText);
    m_page->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_page, 1);
    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) setSelectedSection(item->data(Qt::UserRole).value<NavigationSection>());
    });
    setSelectedSection(NavigationSection::home);
}

void MainAppView::setSelectedSection(NavigationSection section)
{
    m_selectedSection = section;
    m_page->setText(rawValue(section));
    const QSignalBlocker blocker(m_sidebar);
    for (int row = 0; row < m_sidebar->count(); ++row) {
        if (m_sidebar->item(row)->data(Qt::UserRole).value<NavigationSection>() == section)
            m_sidebar->setCurrentRow(row);
    }
}
