/*
 * Builds the recording card from stacked rows: a header with the brand glyph, a name, the elapsed
 * time and a recording dot; the microphone in use; a waveform of the given levels; Stop and Cancel
 * buttons that call the passed callbacks; and key hints for the two shortcuts. Time, device and
 * dot are pulled from the DictationControl by refresh(), once at the end of construction and again
 * on its duration, state and device signals. The control is held by reference, so it must outlive
 * the overlay.
 */
#include "ui/overlay/ClassicRecordingOverlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "dictation/DictationControl.h"
#include "ui/overlay/BrandedWaveformView.h"
#include "ui/kit/KeyboardKey.h"
#include "ui/overlay/OverlayButtons.h"
#include "ui/overlay/OverlayCard.h"
#include "ui/kit/OverlayColors.h"
#include "ui/overlay/RecordingDot.h"
#include "ui/overlay/WaveformHistory.h"

namespace {
constexpr int kClassicWidth = 480;

// The new widget takes ownership of the layout; the margins set here pad the row's contents.
QWidget* row(QBoxLayout* inner, const QMargins& margins, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    inner->setContentsMargins(margins);
    widget->setLayout(inner);
    return widget;
}

QHBoxLayout* keyHint(
    const QString& key, const QString& text, QWidget* parent, const QStringList& extraKeys = {})
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(4);
    // Extra caps, such as modifiers, come before the main key, followed by the label.
    for (const QString& cap : extraKeys)
        layout->addWidget(new KeyboardKey(cap, parent));
    layout->addWidget(new KeyboardKey(key, parent));
    layout->addWidget(OverlayButtons::text(text, 10, QFont::Normal, true, parent));
    return layout;
}
} // namespace

ClassicRecordingOverlay::ClassicRecordingOverlay(DictationControl& viewModel,
    const QList<double>& waveformLevels, std::function<void()> onStop,
    std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // The widget itself is transparent so the rounded card painted in paintEvent() leaves its
    // corners clear.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Header
    auto* header = new QHBoxLayout;
    auto* brand = new QHBoxLayout;
    brand->setSpacing(8);
    brand->addWidget(OverlayButtons::glyph(
        QStringLiteral("waveform"), 16, OverlayColors::brandGradient(), this));
    brand->addWidget(OverlayButtons::text(tr("Quillmar"), 14, QFont::DemiBold, false, this));
    header->addLayout(brand);
    header->addStretch(1);
    // Starts empty; refresh() at the end of the constructor fills it.
    m_elapsed = OverlayButtons::text(QString(), 14, QFont::Medium, true, this);
    QFont mono = m_elapsed->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    m_elapsed->setFont(mono);
    header->addWidget(m_elapsed);
    m_dot = new RecordingDot(this);
    header->addWidget(m_dot);
    auto* headerRow = row(header, QMargins(16, 12, 16, 12), this);
    headerRow->setObjectName(QStringLiteral("header"));
    // A plain QWidget draws a style-sheet background only with this attribute, and the #header
    // selector confines the rule to this row.
    headerRow->setAttribute(Qt::WA_StyledBackground);
    headerRow->setStyleSheet(QStringLiteral("#header { background: %1; }")
                                 .arg(OverlayColors::css(OverlayColors::windowBackground(0.5))));
    stack->addWidget(headerRow);
    stack->addWidget(OverlayButtons::divider(OverlayColors::gray(0.3), this));

    // Microphone
    auto* mic = new QHBoxLayout;
    mic->addWidget(OverlayButtons::glyph(
        QStringLiteral("mic.fill"), 11, OverlayColors::secondaryText(), this));
    m_device = OverlayButtons::text(QString(), 11, QFont::Normal, true, this);
    mic->addWidget(m_device);
    mic->addStretch(1);
    stack->addWidget(row(mic, QMargins(16, 10, 16, 0), this));

    // Waveform
    m_waveform = new BrandedWaveformView(4, 3, 0.05, 2, this);
    m_waveform->setFixedHeight(70);
    m_waveform->setLevels(waveformLevels);
    auto* wave = new QVBoxLayout;
    wave->addWidget(m_waveform);
    stack->addWidget(row(wave, QMargins(16, 14, 16, 14), this));
    stack->addWidget(OverlayButtons::divider(OverlayColors::gray(0.3), this));

    // Buttons
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    const QString primary = OverlayColors::css(OverlayColors::brandColorPrimary());
    auto* stop
        = OverlayButtons::button(tr("Stop Recording"), QStringLiteral("stop.fill"), 11, Qt::white,
            QStringLiteral("QPushButton { font-size: 13px; font-weight: 600; color: white;"
                           " background: %1; border: none; border-radius: 6px; padding: 8px; }")
                .arg(primary),
            onStop, this);
    stop->setObjectName(QStringLiteral("stopButton"));
    auto* cancel = OverlayButtons::button(tr("Cancel"), QStringLiteral("xmark"), 11,
        palette().color(QPalette::ButtonText),
        QStringLiteral("QPushButton { font-size: 13px; font-weight: 500; background: %1;"
                       " border: 1px solid %2; border-radius: 6px; padding: 8px; }")
            .arg(OverlayColors::css(OverlayColors::gray(0.15)),
                OverlayColors::css(OverlayColors::gray(0.3))),
        onCancel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Both expand with equal stretch, so the two buttons split the row's width evenly.
    for (auto* button : { stop, cancel }) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    stack->addWidget(row(buttons, QMargins(16, 12, 16, 12), this));

    // Key hints
    auto* hints = new QHBoxLayout;
    // The shortcuts as set; a cleared one has no hint.
    const auto hint = [this](const std::optional<platform::KeyCombination>& shortcut,
                          const QString& text) -> QHBoxLayout* {
        // An unset shortcut yields an empty layout, so the stretch between the two hints keeps its
        // place.
        if (!shortcut) return new QHBoxLayout;
        QStringList caps = shortcut->nativeKeyCaps();
        // The last cap is taken as the key itself and the rest are shown ahead of it.
        const QString key = caps.takeLast();
        return keyHint(key, text, this, caps);
    };
    hints->addLayout(hint(viewModel.mainShortcut(), tr("to stop")));
    hints->addStretch(1);
    hints->addLayout(hint(viewModel.cancelShortcut(), tr("to cancel")));
    stack->addWidget(row(hints, QMargins(16, 0, 16, 10), this));

    // Connected with this as context, so the lambdas stop firing once the overlay is destroyed.
    connect(&viewModel, &DictationControl::recordingDurationChanged, this, [this] { refresh(); });
    connect(&viewModel, &DictationControl::stateChanged, this, [this] { refresh(); });
    connect(&viewModel, &DictationControl::selectedDeviceChanged, this, [this] { refresh(); });
    refresh();
}

void ClassicRecordingOverlay::refresh()
{
    m_elapsed->setText(formatDuration(m_viewModel.recordingDuration()));
    // When no device is selected a fixed default label is shown.
    m_device->setText(
        m_viewModel.selectedDeviceName().value_or(QStringLiteral("Default Microphone")));
    m_dot->setRecording(m_viewModel.state().isRecording());
}

QString ClassicRecordingOverlay::elapsedText() const
{
    return m_elapsed->text();
}

QString ClassicRecordingOverlay::deviceText() const
{
    return m_device->text();
}

QSize ClassicRecordingOverlay::sizeHint() const
{
    // Width is fixed at 480; height is whatever the layout asks for.
    return QSize(kClassicWidth, QWidget::sizeHint().height());
}

void ClassicRecordingOverlay::paintEvent(QPaintEvent*)
{
    // The child rows paint over this card background.
    ui::paintOverlayCard(*this, cardRadius);
}
