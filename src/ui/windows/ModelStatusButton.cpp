/*
 * A passive pill that shows whether dictation has a model ready: a small painted dot and a label,
 * on a rounded tint. Three DictationControl signals (model loading, speech service and state) each
 * call refresh. refresh recolours the dot and resets the text from the control's current answers;
 * nothing is cached between calls. The widget takes no input and keeps a fixed size from its row.
 */
#include "ui/windows/ModelStatusButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "dictation/DictationControl.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

namespace {

// An 8×8 circle filled with `colour`. It repaints only when asked, so a change to `colour` needs
// an update() after it.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }
    NamedColor colour = NamedColor::orange;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(colour, palette()));
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

ModelStatusButton::ModelStatusButton(DictationControl& dictation, QWidget* parent)
    : QWidget(parent)
    , m_dictation(dictation)
    , m_dot(new StatusDot(this))
    , m_text(new StyledLabel(QString(), TextStyle::body, NamedColor::secondary, this))
{
    setObjectName(QStringLiteral("modelStatus"));
    m_text->setObjectName(QStringLiteral("modelStatusText"));
    m_text->setFont(systemFont(12));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(
        &m_dictation, &DictationControl::isModelLoadingChanged, this, &ModelStatusButton::refresh);
    connect(
        &m_dictation, &DictationControl::speechServiceChanged, this, &ModelStatusButton::refresh);
    connect(&m_dictation, &DictationControl::stateChanged, this, &ModelStatusButton::refresh);
    // The first refresh sets the dot and the text before any signal arrives.
    refresh();
}

bool ModelStatusButton::isReady() const
{
    return m_dictation.isReady();
}

QString ModelStatusButton::statusText() const
{
    // Readiness is checked first. When not ready, the text is always "No Model", even if a model
    // is reported. When ready, the loaded model's name is shown, or "No model loaded" if there is
    // none.
    if (!m_dictation.isReady()) return QStringLiteral("No Model");
    const auto model = m_dictation.loadedModel();
    return model ? displayName(*model) : QStringLiteral("No model loaded");
}

void ModelStatusButton::refresh()
{
    // The cast holds because m_dot is the StatusDot made in the constructor.
    static_cast<StatusDot*>(m_dot)->colour = isReady() ? NamedColor::green : NamedColor::orange;
    m_dot->update();
    m_text->setText(statusText());
}

void ModelStatusButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(
        shape, Theme::withOpacity(Theme::color(NamedColor::secondary, palette()), 0.1));
}
