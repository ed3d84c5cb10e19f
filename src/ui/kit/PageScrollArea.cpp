#include "ui/kit/PageScrollArea.h"

#include <QVBoxLayout>

#include "ui/kit/ScrollWheelGuard.h"

PageScrollArea::PageScrollArea(QWidget* parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(24);
    // The page background is the window colour, whatever the scroll area's own base is.
    setBackgroundRole(QPalette::Window);
    m_content->setBackgroundRole(QPalette::Window);
    m_content->setAutoFillBackground(true);
    setWidget(m_content);
    // Tab goes to the page's controls: the page itself drew no focus, an invisible stop. Page
    // Up and Down still reach it from a control inside.
    setFocusPolicy(Qt::NoFocus);
    ScrollWheelGuard::install();
}
