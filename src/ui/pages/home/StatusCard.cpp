/*
 * Shows what the dictation engine is doing. It draws a coloured dot with a title and subtitle, a
 * spinner with a percentage while a model loads, an error section with an optional retry, a
 * loading section with a progress bar, and a footer naming the loaded model. The static status
 * function maps an Inputs snapshot to a Status that describes every visible part. refresh gathers
 * the snapshot from the dictation control and the settings, stores the result and applies it field
 * by field to widgets built once in the constructor. Any connected change signal reruns that whole
 * path.
 */
#include "ui/pages/home/StatusCard.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "dictation/DictationControl.h"
#include "settings/UserSettings.h"
#include "ui/kit/BusySpinner.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/TextStyle.h"

namespace {

// The subtitle names the error that happened: a failed recording is not a failed model load.
QString errorSubtitle(const TranscriptionError& error)
{
    using Kind = TranscriptionError::Kind;
    // Each error kind has its own line. The trailing "Error" is reached only for a kind value
    // outside these cases.
    switch (error.kind()) {
    case Kind::modelLoadFailed:
        return QStringLiteral("Model loading failed");
    case Kind::audioCaptureFailed:
        return QStringLiteral("Audio capture failed");
    case Kind::transcriptionFailed:
        return QStringLiteral("Transcription failed");
    case Kind::microphoneNotAvailable:
        return QStringLiteral("Microphone not available");
    case Kind::microphonePermissionDenied:
        return QStringLiteral("Microphone access denied");
    case Kind::modelNotLoaded:
        return QStringLiteral("Whisper model not loaded");
    case Kind::cancelled:
        return QStringLiteral("Transcription cancelled");
    case Kind::noAudioData:
        return QStringLiteral("No audio data recorded");
    case Kind::audioTooShort:
        return QStringLiteral("Recording too short");
    case Kind::audioTooLong:
        return QStringLiteral("Recording exceeded maximum length");
    }
    return QStringLiteral("Error");
}

} // namespace

// The status dot: a filled circle inside a ring of the same colour at 30 %.
class StatusCard::Indicator : public QWidget
{
public:
    // Fixed at 16 by 16 pixels, which the dot and ring geometry in paintEvent assume.
    explicit Indicator(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("statusIndicator"));
        setFixedSize(16, 16);
    }
    // Set by the card's refresh, which then calls update so the new colour gets painted.
    NamedColor colour = NamedColor::orange;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = Theme::color(colour, palette());
        // The 4-pixel pen is centred on the dot's edge, so the ring reaches 2 pixels past it on
        // each side. That gives 2 - 2 = 0 and 14 + 2 = 16, exactly the widget's bounds.
        const QRectF dot(2, 2, 12, 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        // The fill is drawn first, so the ring's inner half tints the dot's rim with the 30 %
        // colour.
        painter.setPen(QPen(Theme::withOpacity(ink, 0.3), 4));
        painter.drawEllipse(dot);
    }
};

// The branches form a priority order: error, recording, processing, ready, model loading, then
// setup required. Example: with a ready model and a second load running, the card shows Ready with
// the shortcut hint. The load then appears only through the spinner, the loading section and
// loadingText.
StatusCard::Status StatusCard::status(const Inputs& in)
{
    Status out;
    const TranscriptionState& state = in.state;
    // A model on disk is read, not downloaded: the words say which.
    const QString loadingLine = (in.isFetchingModel ? QStringLiteral("Downloading %1...")
                                                    : QStringLiteral("Loading %1..."))
                                    .arg(displayName(in.loadingModel.value_or(in.selectedModel)));
    if (state.isError()) {
        out.colour = NamedColor::red;
        out.title = QStringLiteral("Error");
        // An error state without an error value falls back to the model-loading subtitle. It also
        // leaves errorText empty, which hides its label, and offers no retry.
        out.subtitle = state.errorValue() ? errorSubtitle(*state.errorValue())
                                          : QStringLiteral("Model loading failed");
    } else if (state.isRecording()) {
        out.colour = NamedColor::red;
        out.title = QStringLiteral("Recording");
        out.subtitle = QStringLiteral("Capturing audio...");
    } else if (state.isProcessing()) {
        out.colour = NamedColor::teal;
        out.title = QStringLiteral("Transcribing");
        out.subtitle = QStringLiteral("Processing your recording...");
    } else if (in.isReady) {
        out.colour = NamedColor::teal;
        out.title = QStringLiteral("Ready");
        // The hint is the fixed sentence passed through LinuxWording::text with the shortcut from
        // Inputs.
        out.subtitle = LinuxWording::text(u"Press ⌃⇧Space to start recording", in.shortcut);
    } else if (in.isModelLoading) {
        out.colour = NamedColor::blue;
        out.title = QStringLiteral("Loading Model");
        out.subtitle = loadingLine;
    } else {
        out.colour = NamedColor::orange;
        out.title = QStringLiteral("Setup Required");
        out.subtitle = QStringLiteral("Click 'Load Model' to get started");
    }

    // The spinner follows the loading flag alone, whichever title branch won.
    out.showsSpinner = in.isModelLoading;
    // Progress of 0 or below gives no percent text, so the label stays hidden until the first
    // progress arrives. Example: 0.425 becomes 42.5 and reads "42%". Anything above 1 reads
    // "100%".
    if (in.isModelLoading && in.modelLoadingProgress > 0) {
        // Truncated, never rounded up: 0.999 is not done yet.
        const double percent = std::clamp(in.modelLoadingProgress * 100.0, 0.0, 100.0);
        out.percentText = QStringLiteral("%1%").arg(qint64(std::trunc(percent)));
    }
    if (state.isError()) {
        out.showsErrorSection = true;
        if (state.errorValue()) out.errorText = state.errorValue()->errorDescription();
        // Retrying a download helps only when a download or load failed.
        out.offersRetry = state.errorValue()
            && state.errorValue()->kind() == TranscriptionError::Kind::modelLoadFailed;
    }
    // The loading section and the download caption depend only on the load flags, so they can show
    // alongside the Ready title.
    out.showsLoadingSection = in.isModelLoading;
    out.showsDownloadCaption = in.isModelLoading && in.isFetchingModel;
    // The model in use stays the one named as ready; the one on its way shows as pending.
    if (in.isModelLoading && in.isReady) out.loadingText = loadingLine;
    // The footer appears only with a ready model. Without a loaded variant, it reads No model
    // loaded.
    if (in.isReady) {
        out.showsModelFooter = true;
        out.modelFooterText
            = in.loadedModel ? displayName(*in.loadedModel) : QStringLiteral("No model loaded");
    }
    return out;
}

// Builds every section once, and refresh only toggles visibility and text. The order of the body's
// widgets fixes the on-screen order: status row, error section, loading section, model footer.
StatusCard::StatusCard(DictationControl& dictation, UserSettings& settings, QWidget* parent)
    : CardFrame(parent)
    , m_dictation(dictation)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("statusCard"));
    body()->setSpacing(16);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(12);
    m_indicator = new Indicator(this);
    statusRow->addWidget(m_indicator, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new StyledLabel(QString(), TextStyle::headline, NamedColor::primary, this);
    m_title->setObjectName(QStringLiteral("statusTitle"));
    m_subtitle = new StyledLabel(QString(), TextStyle::subheadline, NamedColor::secondary, this);
    m_subtitle->setObjectName(QStringLiteral("statusSubtitle"));
    m_subtitle->setMaximumLines(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    statusRow->addLayout(texts, 1);
    m_loadingIndicator = new QWidget(this);
    m_loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
    auto* loadingColumn = new QVBoxLayout(m_loadingIndicator);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    loadingColumn->setSpacing(4);
    // The spinner and the percent label live inside m_loadingIndicator, so hiding that one widget
    // hides both.
    m_spinner = new BusySpinner(0.8, m_loadingIndicator);
    m_percent = new StyledLabel(
        QString(), TextStyle::caption2, NamedColor::secondary, m_loadingIndicator);
    m_percent->setObjectName(QStringLiteral("loadingPercent"));
    loadingColumn->addWidget(m_spinner, 0, Qt::AlignRight);
    loadingColumn->addWidget(m_percent, 0, Qt::AlignRight);
    statusRow->addWidget(m_loadingIndicator, 0, Qt::AlignVCenter);
    body()->addLayout(statusRow);

    m_errorSection = new QWidget(this);
    m_errorSection->setObjectName(QStringLiteral("errorSection"));
    auto* errorColumn = new QVBoxLayout(m_errorSection);
    errorColumn->setContentsMargins(0, 8, 0, 0);
    errorColumn->setSpacing(12);
    m_errorText = new StyledLabel(QString(), TextStyle::caption, NamedColor::red, m_errorSection);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    m_retry = new ProminentButton(QStringLiteral("Retry Download"), m_errorSection);
    m_retry->setObjectName(QStringLiteral("retryDownload"));
    m_retry->setSymbol(QStringLiteral("arrow.clockwise"));
    m_retry->setFont(textStyleFont(TextStyle::subheadline));
    errorColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    // Retry goes straight to the control. The button is visible only when status offered a retry.
    connect(m_retry, &ProminentButton::clicked, this, [this] { m_dictation.retryModelLoad(); });
    body()->addWidget(m_errorSection);

    m_loadingSection = new QWidget(this);
    m_loadingSection->setObjectName(QStringLiteral("loadingSection"));
    auto* loadingSection = new QVBoxLayout(m_loadingSection);
    loadingSection->setContentsMargins(0, 8, 0, 0);
    loadingSection->setSpacing(4);
    m_progress = new QProgressBar(m_loadingSection);
    m_progress->setObjectName(QStringLiteral("loadingProgress"));
    // A range of 0 to 1000 gives the bar steps of a tenth of a percent.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    m_loadingText
        = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, m_loadingSection);
    m_loadingText->setObjectName(QStringLiteral("loadingText"));
    loadingSection->addWidget(m_loadingText);
    loadingSection->addWidget(m_progress);
    m_downloadCaption = new StyledLabel(
        QStringLiteral("This may take several minutes for first-time download..."),
        TextStyle::caption, NamedColor::secondary, m_loadingSection);
    m_downloadCaption->setObjectName(QStringLiteral("downloadCaption"));
    loadingSection->addWidget(m_downloadCaption);
    body()->addWidget(m_loadingSection);

    m_modelFooter = new QWidget(this);
    m_modelFooter->setObjectName(QStringLiteral("modelFooter"));
    auto* footer = new QHBoxLayout(m_modelFooter);
    footer->setContentsMargins(0, 8, 0, 0);
    footer->addWidget(
        new SymbolLabel(QStringLiteral("cpu"), 10.5, NamedColor::secondary, m_modelFooter));
    m_modelName
        = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, m_modelFooter);
    m_modelName->setObjectName(QStringLiteral("modelName"));
    footer->addWidget(m_modelName);
    footer->addStretch(1);
    // The Ready pill's text is fixed. The footer's visibility alone decides whether it appears.
    auto* ready = new Pill(QStringLiteral("Ready"), NamedColor::secondary, m_modelFooter);
    ready->setObjectName(QStringLiteral("readyBadge"));
    ready->setSymbol(QStringLiteral("checkmark.circle.fill"), 10);
    ready->setWeight(QFont::Medium);
    ready->setRadius(6);
    footer->addWidget(ready);
    body()->addWidget(m_modelFooter);

    connect(&m_dictation, &DictationControl::stateChanged, this, &StatusCard::refresh);
    connect(&m_dictation, &DictationControl::isModelLoadingChanged, this, &StatusCard::refresh);
    connect(
        &m_dictation, &DictationControl::modelLoadingProgressChanged, this, &StatusCard::refresh);
    connect(&m_dictation, &DictationControl::speechServiceChanged, this, &StatusCard::refresh);
    connect(&m_dictation, &DictationControl::mainShortcutChanged, this, &StatusCard::refresh);
    // The selected model matters because the loading line falls back to it when no loading model
    // is reported.
    connect(&m_settings, &UserSettings::selectedModelChanged, this, &StatusCard::refresh);
    refresh();
}

void StatusCard::refresh()
{
    // The brace list must follow the field order of Inputs, from state to isFetchingModel.
    // m_status keeps the result for currentStatus.
    m_status = status({ m_dictation.state(), m_dictation.isModelLoading(), m_dictation.isReady(),
        m_dictation.modelLoadingProgress(), m_dictation.loadedModel(), m_settings.selectedModel(),
        m_dictation.mainShortcut(), m_dictation.loadingModel(), m_dictation.isFetchingModel() });
    m_indicator->colour = m_status.colour;
    m_indicator->update();
    m_title->setText(m_status.title);
    m_subtitle->setText(m_status.subtitle);
    m_loadingIndicator->setVisible(m_status.showsSpinner);
    m_percent->setVisible(m_status.percentText.has_value());
    m_percent->setText(m_status.percentText.value_or(QString()));
    m_errorSection->setVisible(m_status.showsErrorSection);
    // An empty text hides its label instead of leaving blank space.
    m_errorText->setVisible(!m_status.errorText.isEmpty());
    m_errorText->setText(m_status.errorText);
    m_retry->setVisible(m_status.offersRetry);
    m_loadingSection->setVisible(m_status.showsLoadingSection);
    m_loadingText->setVisible(!m_status.loadingText.isEmpty());
    m_loadingText->setText(m_status.loadingText);
    m_downloadCaption->setVisible(m_status.showsDownloadCaption);
    // The bar reads the raw progress rather than Status. The value is clamped to 0 to 1, then
    // scaled to 0 to 1000: 0.4256 becomes 426.
    m_progress->setValue(
        int(std::lround(std::clamp(m_dictation.modelLoadingProgress(), 0.0, 1.0) * 1000)));
    m_modelFooter->setVisible(m_status.showsModelFooter);
    m_modelName->setText(m_status.modelFooterText);
}
