/*
 * Builds the Models page's "Current Model" card and keeps it in step with the dictation controller
 * and the user settings. The static status() turns a plain Inputs snapshot into a Status of texts,
 * flags and a Phase without touching any widget, so the mapping can be checked on its own.
 * refresh() gathers that snapshot from DictationControl and UserSettings, stores the result in
 * m_status, and then only shows, hides and fills widgets from it. The constructor builds every
 * widget once, wires Load and Cancel to the controller, connects each change signal to refresh(),
 * and calls refresh() once so the card is right before any signal arrives.
 */
#include "ui/pages/models/CurrentModelSection.h"

#include <cmath>

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictation/DictationControl.h"
#include "dictation/WhisperService.h"
#include "models/ModelCatalogue.h"
#include "settings/UserSettings.h"
#include "ui/kit/BusySpinner.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/SectionHeader.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

namespace {

// Both badges start empty and differ only in colour; refresh() writes their text on every pass,
// also while they are hidden.
Pill* modelBadge(NamedColor colour, QWidget* parent)
{
    auto* badge = new Pill(QString(), colour, parent);
    badge->setTextStyle(TextStyle::caption2);
    badge->setPadding(8, 3);
    badge->setRadius(4);
    return badge;
}

} // namespace

std::optional<QString> CurrentModelSection::progressText(double progress)
{
    // The test is written as a negated range so that NaN also fails it and yields none; 0 and 1
    // give none as well, so the spinner with "Starting..." shows before any progress and again at
    // the end. Example: 0.456 becomes 45.6, truncated to 45, giving "45%".
    if (!(progress > 0 && progress < 1)) return std::nullopt;
    // Truncated: 0.999 is not done yet.
    return QStringLiteral("%1%").arg(qint64(std::trunc(progress * 100)));
}

// Fields that no branch sets keep the Status defaults: idle phase, empty texts, no percent and a
// hidden panel. The error text and the loading panel are filled first; the ready branch then
// returns early, and only a controller that is not ready reaches the headline and loading-or-idle
// choice at the end.
CurrentModelSection::Status CurrentModelSection::status(const Inputs& in)
{
    Status out;
    // A failed load is said here too, also when the model loaded before it stays in use; a
    // load the user cancelled is no failure.
    const auto error = in.state.isError() ? in.state.errorValue() : in.loadError;
    // Only a model-load failure counts, and not while a load runs, so a retry's panel never shows
    // under the old failure. If the advice text is not in the description, replace() leaves it
    // unchanged.
    if (error && error->kind() == TranscriptionError::Kind::modelLoadFailed
        && !error->isCancelledLoad() && !in.isModelLoading)
        // The user is on the Models page already: the models to choose are below.
        out.errorText = error->errorDescription().replace(WhisperService::modelsPageAdvice(),
            QStringLiteral("Choose or download another model below."));
    // This is decided apart from isReady, so the panel can show under a ready model while another
    // variant loads.
    if (in.isModelLoading) {
        out.showsLoadingPanel = true;
        // Example: an empty status message with a loading model gives "<that model's name>:
        // Downloading & loading model...".
        out.loadingText = in.statusMessage.isEmpty()
            ? QStringLiteral("Downloading & loading model...")
            : in.statusMessage;
        // Beside the model in use, the line would otherwise read as that model's.
        if (in.loadingModel)
            out.loadingText
                = displayName(*in.loadingModel) + QStringLiteral(": ") + out.loadingText;
        // Progress of exactly 0 or 1 gives no percent here, and refresh() then shows the spinner
        // in its place.
        out.percentText = progressText(in.progress);
        // A file read from disk loads in seconds; only a download can take minutes.
        if (in.isFetching)
            out.patienceText = QStringLiteral("The download may take several minutes");
    }
    // Ready wins the phase over loading: a ready controller with a load running stays Phase::ready
    // and returns here.
    if (in.isReady) {
        // The model in use is the current one, with its own labels, until another has loaded.
        out.phase = Phase::ready;
        // A ready controller with no loaded model still counts as ready; the headline then reads
        // "No model loaded", in a different case from the not-ready "No Model Loaded".
        out.headline
            = in.loadedModel ? displayName(*in.loadedModel) : QStringLiteral("No model loaded");
        // With nothing loaded the badges fall back to the selected variant, so in the ready phase
        // they always carry labels.
        const WhisperModelVariant shown = in.loadedModel.value_or(in.selectedModel);
        out.speedBadge = modelSpeedLabel(shown);
        out.accuracyBadge = modelAccuracyLabel(shown);
        // Needs a loaded model that differs from the selection and no running load; during a load
        // the panel names the incoming model instead.
        if (!in.isModelLoading && in.loadedModel && *in.loadedModel != in.selectedModel)
            out.pendingText = QStringLiteral("%1 is chosen but not loaded yet.")
                                  .arg(displayName(in.selectedModel));
        return out;
    }
    out.headline = QStringLiteral("No Model Loaded");
    // refresh() shows the hint and the Load button only for idle, so a load from nothing shows
    // just the panel.
    out.phase = in.isModelLoading ? Phase::loading : Phase::idle;
    return out;
}

CurrentModelSection::CurrentModelSection(
    DictationControl& dictation, UserSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_dictation(dictation)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("currentModelSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(
        new SectionHeader(QStringLiteral("Current Model"), QStringLiteral("cpu"), this));

    auto* card = new CardFrame(this);
    card->setObjectName(QStringLiteral("currentModelCard"));
    card->body()->setContentsMargins(16, 16, 16, 16);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);

    // The tile's fill, symbol and colour are all reset by refresh(); the orange download arrow
    // here matches the not-ready look.
    m_iconTile = new CardFrame(card);
    m_iconTile->setObjectName(QStringLiteral("statusIcon"));
    m_iconTile->setFixedSize(60, 60);
    m_iconTile->body()->setContentsMargins(0, 0, 0, 0);
    m_icon
        = new SymbolLabel(QStringLiteral("arrow.down.circle"), 28, NamedColor::orange, m_iconTile);
    m_icon->setAlignment(Qt::AlignCenter);
    m_iconTile->body()->addWidget(m_icon, 0, Qt::AlignCenter);
    row->addWidget(m_iconTile, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_headline = new StyledLabel(QString(), TextStyle::headline, NamedColor::primary, card);
    m_headline->setObjectName(QStringLiteral("statusHeadline"));
    texts->addWidget(m_headline);

    m_badges = new QWidget(card);
    m_badges->setObjectName(QStringLiteral("modelBadges"));
    auto* badges = new QHBoxLayout(m_badges);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setSpacing(8);
    m_speed = modelBadge(NamedColor::blue, m_badges);
    m_speed->setObjectName(QStringLiteral("speedBadge"));
    m_accuracy = modelBadge(NamedColor::teal, m_badges);
    m_accuracy->setObjectName(QStringLiteral("accuracyBadge"));
    badges->addWidget(m_speed);
    badges->addWidget(m_accuracy);
    badges->addStretch(1);
    texts->addWidget(m_badges);

    // The hint's text never changes; refresh() only shows it in the idle phase.
    m_hint = new StyledLabel(QStringLiteral("Select a model below to get started"),
        TextStyle::subheadline, NamedColor::secondary, card);
    m_hint->setObjectName(QStringLiteral("selectHint"));
    texts->addWidget(m_hint);
    m_pending = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, card);
    m_pending->setObjectName(QStringLiteral("pendingModel"));
    m_pending->setMaximumLines(2);
    texts->addWidget(m_pending);
    m_error = new StyledLabel(QString(), TextStyle::caption, NamedColor::red, card);
    m_error->setObjectName(QStringLiteral("loadError"));
    // A failure says what to do and which model stays in use: room for the whole of it at the
    // smallest window.
    m_error->setMaximumLines(5);
    texts->addWidget(m_error);

    m_loadingPanel = new QWidget(card);
    m_loadingPanel->setObjectName(QStringLiteral("loadingPanel"));
    auto* panel = new QVBoxLayout(m_loadingPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(8);
    m_loadingText
        = new StyledLabel(QString(), TextStyle::subheadline, NamedColor::secondary, m_loadingPanel);
    m_loadingText->setObjectName(QStringLiteral("loadingText"));
    m_loadingText->setMaximumLines(2);
    panel->addWidget(m_loadingText);
    auto* progressColumn = new QVBoxLayout;
    progressColumn->setSpacing(4);
    m_progress = new QProgressBar(m_loadingPanel);
    m_progress->setObjectName(QStringLiteral("loadingProgress"));
    // A range of 0 to 1000 gives the bar tenth-of-a-percent steps; refresh() maps progress 0.456
    // to 456.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(200);
    m_progress->setMaximumHeight(8);
    progressColumn->addWidget(m_progress);
    auto* indicator = new QHBoxLayout;
    indicator->setSpacing(4);
    m_percent
        = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, m_loadingPanel);
    m_percent->setObjectName(QStringLiteral("progressPercent"));
    indicator->addWidget(m_percent);
    // Spinner and "Starting..." in one widget, which refresh() shows exactly when there is no
    // percent, in place of m_percent.
    m_starting = new QWidget(m_loadingPanel);
    m_starting->setObjectName(QStringLiteral("progressStarting"));
    auto* starting = new QHBoxLayout(m_starting);
    starting->setContentsMargins(0, 0, 0, 0);
    starting->setSpacing(4);
    starting->addWidget(new BusySpinner(0.6, m_starting));
    starting->addWidget(new StyledLabel(
        QStringLiteral("Starting..."), TextStyle::caption, NamedColor::secondary, m_starting));
    indicator->addWidget(m_starting);
    indicator->addStretch(1);
    progressColumn->addLayout(indicator);
    panel->addLayout(progressColumn);
    auto* footer = new QHBoxLayout;
    m_patience
        = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, m_loadingPanel);
    m_patience->setObjectName(QStringLiteral("loadingPatience"));
    m_patience->setOpacity(0.7);
    footer->addWidget(m_patience);
    footer->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_loadingPanel);
    m_cancel->setObjectName(QStringLiteral("cancelLoad"));
    m_cancel->setFont(textStyleFont(TextStyle::caption));
    footer->addWidget(m_cancel);
    panel->addLayout(footer);
    texts->addWidget(m_loadingPanel);
    row->addLayout(texts, 1);

    // Shown only in the idle phase; while ready or loading it is hidden.
    m_load = new ProminentButton(QStringLiteral("Load Model"), card);
    m_load->setObjectName(QStringLiteral("loadButton"));
    row->addWidget(m_load, 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
    column->addWidget(card);

    // Both buttons only forward to the controller; the card itself changes only when the
    // controller's signals come back through refresh().
    connect(m_load, &QPushButton::clicked, this, [this] { m_dictation.startModelLoad(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dictation.cancelModelLoad(); });
    // Each of these signals can change some Inputs field; refresh() recomputes everything from
    // scratch, so the order or number of signals does not matter.
    connect(&m_dictation, &DictationControl::stateChanged, this, &CurrentModelSection::refresh);
    connect(&m_dictation, &DictationControl::isModelLoadingChanged, this,
        &CurrentModelSection::refresh);
    connect(&m_dictation, &DictationControl::modelLoadingProgressChanged, this,
        &CurrentModelSection::refresh);
    connect(&m_dictation, &DictationControl::modelLoadingStatusMessageChanged, this,
        &CurrentModelSection::refresh);
    connect(
        &m_dictation, &DictationControl::speechServiceChanged, this, &CurrentModelSection::refresh);
    connect(&m_settings, &UserSettings::selectedModelChanged, this, &CurrentModelSection::refresh);
    refresh();
}

void CurrentModelSection::refresh()
{
    // The braced values must follow the order of the Inputs fields exactly: swapping two of the
    // same type, such as the two optional variants, would still compile and silently show the
    // wrong model.
    m_status = status({ m_dictation.isReady(), m_dictation.isModelLoading(),
        m_dictation.modelLoadingProgress(), m_dictation.modelLoadingStatusMessage(),
        m_dictation.loadedModel(), m_settings.selectedModel(), m_dictation.state(),
        m_dictation.modelLoadError(), m_dictation.loadingModel(), m_dictation.isFetchingModel() });
    // A green check in the ready phase; the orange download arrow both while idle and while
    // loading from nothing.
    const bool ready = m_status.phase == Phase::ready;
    const NamedColor colour = ready ? NamedColor::green : NamedColor::orange;
    m_iconTile->setFill(colour, 0.1);
    m_icon->setSymbol(
        ready ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("arrow.down.circle"));
    m_icon->setColor(colour);
    m_headline->setText(m_status.headline);
    m_badges->setVisible(ready);
    m_speed->setText(m_status.speedBadge);
    m_accuracy->setText(m_status.accuracyBadge);
    m_hint->setVisible(m_status.phase == Phase::idle);
    m_error->setVisible(!m_status.errorText.isEmpty());
    m_error->setText(m_status.errorText);
    m_pending->setVisible(!m_status.pendingText.isEmpty());
    m_pending->setText(m_status.pendingText);
    m_loadingPanel->setVisible(m_status.showsLoadingPanel);
    m_loadingText->setText(m_status.loadingText);
    // Read straight from the controller, not from Status: the value is clamped to 0..1 and scaled,
    // so 0.456 becomes 456 and out-of-range values pin the bar at empty or full.
    m_progress->setValue(
        int(std::lround(std::clamp(m_dictation.modelLoadingProgress(), 0.0, 1.0) * 1000)));
    // m_percent and m_starting are shown as exact opposites, so one of the two always fills the
    // indicator row.
    m_percent->setVisible(m_status.percentText.has_value());
    m_percent->setText(m_status.percentText.value_or(QString()));
    m_starting->setVisible(!m_status.percentText.has_value());
    m_patience->setText(m_status.patienceText);
    m_patience->setVisible(!m_status.patienceText.isEmpty());
    // The Load button appears only when nothing is ready and nothing loads.
    m_load->setVisible(m_status.phase == Phase::idle);
}
