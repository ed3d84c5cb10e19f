/*
 * Builds the compact recording card: a padded waveform on top, a thin divider, then a strip with
 * the brand glyph, a Stop button with the main shortcut's key caps and a Cancel button with the
 * cancel shortcut's key caps. The stop and cancel callbacks go straight to the buttons. The
 * waveform starts from the level list the caller passes, so a card that is rebuilt shows the
 * history it had before. Painting goes to the shared card painter with this class's corner radius.
 */
#include "ui/overlay/MiniRecordingOverlay.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictation/DictationControl.h"
#include "ui/overlay/BrandedWaveformView.h"
#include "ui/kit/KeyboardKey.h"
#include "ui/overlay/OverlayButtons.h"
#include "ui/overlay/OverlayCard.h"
#include "ui/kit/OverlayColors.h"

namespace {
constexpr int kMiniWidth = 440;
} // namespace

MiniRecordingOverlay::MiniRecordingOverlay(DictationControl& viewModel,
    const QList<double>& waveformLevels, std::function<void()> onStop,
    std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
{
    // Translucent so that the area outside the rounded card drawn in paintEvent stays see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Sixty pixels high inside 16 px margins, which puts the waveform block at 92 px before the
    // divider and the strip.
    m_waveform = new BrandedWaveformView(2, 4, 0.05, 2, this);
    m_waveform->setFixedHeight(60);
    m_waveform->setLevels(waveformLevels);
    auto* wave = new QVBoxLayout;
    wave->setContentsMargins(16, 16, 16, 16);
    wave->addWidget(m_waveform);
    stack->addLayout(wave);
    stack->addWidget(OverlayButtons::divider(OverlayColors::gray(0.3), this));

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(14, 10, 14, 10);
    strip->setSpacing(12);
    strip->addWidget(OverlayButtons::glyph(
        QStringLiteral("waveform"), 14, OverlayColors::brandGradient(), this));
    // The stretch pushes the buttons and key caps to the trailing edge and leaves the glyph alone
    // at the leading edge.
    strip->addStretch(1);
    auto* stop = OverlayButtons::button(tr("Stop"), QString(), 0, QColor(),
        QStringLiteral("QPushButton { font-size: 12px; font-weight: 600; background: %1;"
                       " border: none; border-radius: 6px; padding: 6px 12px; }")
            .arg(OverlayColors::css(OverlayColors::gray(0.15))),
        onStop, this);
    stop->setObjectName(QStringLiteral("stopButton"));
    strip->addWidget(stop);
    // The shortcuts as set, one cap per key as the desktop names it; none for a cleared one.
    const auto keyCaps = [this](const std::optional<platform::KeyCombination>& shortcut) {
        // Each call builds a new layout, so the Stop and Cancel groups each get their own row of
        // caps.
        auto* keys = new QHBoxLayout;
        keys->setSpacing(2);
        // An unset shortcut adds no caps, which leaves an empty layout beside its button.
        if (shortcut)
            for (const QString& cap : shortcut->nativeKeyCaps())
                keys->addWidget(new KeyboardKey(cap, this));
        return keys;
    };
    strip->addLayout(keyCaps(viewModel.mainShortcut()));
    auto* cancel = OverlayButtons::button(tr("Cancel"), QString(), 0, QColor(),
        QStringLiteral("QPushButton { font-size: 12px; font-weight: 500; color: %1;"
                       " background: transparent; border: none; }")
            .arg(OverlayColors::css(OverlayColors::secondaryText())),
        onCancel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    strip->addWidget(cancel);
    strip->addLayout(keyCaps(viewModel.cancelShortcut()));
    stack->addLayout(strip);
}

QSize MiniRecordingOverlay::sizeHint() const
{
    // The width is pinned at 440 and the height is still what the layout asks for, so only the
    // vertical size follows the content.
    return QSize(kMiniWidth, QWidget::sizeHint().height());
}

void MiniRecordingOverlay::paintEvent(QPaintEvent*)
{
    ui::paintOverlayCard(*this, cardRadius);
}
