/*
 * Builds the diagnostics card and drives it from the AudioDiagnostics service. Three coroutines
 * feed one stored result. appearCheck runs a quick check when the card is shown and starts a full
 * run if it finds something. run awaits the full diagnostic and stores it, and fixThenRun applies
 * a fix, waits kPauseAfterFix, then starts a run. Whatever changes m_isExpanded, m_isRunning or
 * m_diagnosticResult calls refresh to restate the chevron, button, badge and last-run time; only a
 * new result calls rebuildResult, which throws away and re-creates the result widgets.
 */
#include "ui/pages/sound/AudioDiagnosticsSection.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/AudioDiagnostics.h"
#include "audio/DiagnosticReport.h"
#include "platform/Clock.h"
#include "ui/kit/Badge.h"
#include "ui/kit/BusySpinner.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/SectionHeader.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/pages/sound/AudioLevelIndicator.h"
#include "ui/pages/sound/DiagnosticIssueRow.h"

AudioDiagnosticsSection::AudioDiagnosticsSection(
    AudioDiagnostics& service, platform::Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("audioDiagnosticsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->addWidget(new SectionHeader(
        QStringLiteral("Audio Diagnostics"), QStringLiteral("waveform.badge.magnifyingglass")));
    header->addStretch(1);
    // The badge starts empty; refresh keeps it hidden until a result exists and then sets its text
    // and colour.
    m_badge = new Badge(QString(), NamedColor::green, this);
    m_badge->setObjectName(QStringLiteral("diagnosticBadge"));
    header->addWidget(m_badge);
    m_expand = new QToolButton(this);
    m_expand->setObjectName(QStringLiteral("expandDiagnostics"));
    m_expand->setAutoRaise(true);
    m_expand->setIconSize(QSize(symbolPixels(10), symbolPixels(10)));
    // Each click flips the current state; setExpanded then refreshes and reports the change.
    connect(m_expand, &QToolButton::clicked, this, [this] { setExpanded(!m_isExpanded); });
    header->addWidget(m_expand);
    column->addLayout(header);

    m_body = new CardFrame(this);
    m_body->setObjectName(QStringLiteral("diagnosticsBody"));
    m_body->setRadius(10);
    m_body->body()->setContentsMargins(16, 16, 16, 16);
    m_body->body()->setSpacing(16);
    column->addWidget(m_body);

    auto* runRow = new QHBoxLayout;
    m_run = new QPushButton(m_body);
    m_run->setObjectName(QStringLiteral("runDiagnostic"));
    m_run->setFont(textStyleFont(TextStyle::body));
    // The label is a row of its own so the spinner can stand before the text.
    auto* runContent = new QHBoxLayout(m_run);
    runContent->setContentsMargins(12, 4, 12, 4);
    runContent->setSpacing(6);
    m_spinner = new BusySpinner(0.7, m_run);
    runContent->addWidget(m_spinner);
    m_runSymbol = new SymbolLabel(QStringLiteral("stethoscope"), 13, NamedColor::primary, m_run);
    runContent->addWidget(m_runSymbol);
    m_runText = new StyledLabel(QString(), TextStyle::body, NamedColor::primary, m_run);
    m_runText->setObjectName(QStringLiteral("runText"));
    runContent->addWidget(m_runText);
    // The spinner and both labels let mouse events pass, so a click anywhere on the button's face
    // reaches the button itself.
    for (auto* child : m_run->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_run, &QPushButton::clicked, this, &AudioDiagnosticsSection::runDiagnostic);
    runRow->addWidget(m_run);
    runRow->addStretch(1);
    // Shown beside the button only once a result exists; refresh fills in the time.
    m_lastRun = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, m_body);
    m_lastRun->setObjectName(QStringLiteral("lastRun"));
    runRow->addWidget(m_lastRun);
    m_body->body()->addLayout(runRow);

    // Holds whatever rebuildResult creates; its column is emptied and refilled on each new result.
    m_resultArea = new QWidget(m_body);
    m_resultColumn = new QVBoxLayout(m_resultArea);
    m_resultColumn->setContentsMargins(0, 0, 0, 0);
    m_resultColumn->setSpacing(16);
    m_body->body()->addWidget(m_resultArea);

    // Sets the starting state: with no result yet the result area, badge and last-run label are
    // hidden, and with m_isExpanded false the body is too.
    rebuildResult();
    refresh();
}

void AudioDiagnosticsSection::setExpanded(bool expanded)
{
    // A repeat of the current state does nothing, so expandedChanged fires only on a real change.
    if (m_isExpanded == expanded) return;
    m_isExpanded = expanded;
    refresh();
    emit expandedChanged(expanded);
}

void AudioDiagnosticsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the card comes on screen; a window returning from the minimised state is not
    // a new visit.
    if (!event->spontaneous()) appearCheck();
}

void AudioDiagnosticsSection::runDiagnostic()
{
    // The busy state is set and shown before the coroutine starts, so the button is disabled and
    // the spinner up while the service works; run clears it when the result arrives.
    m_isRunning = true;
    refresh();
    run();
}

void AudioDiagnosticsSection::applyFix(AudioDiagnosticIssue::FixAction action)
{
    // Nothing shows busy during the fix and the pause; only the run that follows sets the busy
    // state.
    fixThenRun(action);
}

QCoro::Task<> AudioDiagnosticsSection::appearCheck()
{
    // Members are read into locals before the suspension and the guard is checked after it, so
    // nothing reaches through this once the card may be gone.
    QPointer<AudioDiagnosticsSection> self(this);
    AudioDiagnostics& service = m_service;
    const auto found = co_await service.quickCheck();
    // The page may have gone while the check ran.
    if (!self) co_return;
    // A problem found opens the card and starts the full run; none leaves the card as it is.
    // Unless the card has gone, the finished signal is sent either way.
    if (found) {
        self->setExpanded(true);
        self->runDiagnostic();
    }
    emit self->appearCheckFinished();
}

QCoro::Task<> AudioDiagnosticsSection::run()
{
    QPointer<AudioDiagnosticsSection> self(this);
    AudioDiagnostics& service = m_service;
    auto result = co_await service.runDiagnostics();
    if (!self) co_return;
    // The result is moved into the member only after the guard, since the card may have been
    // destroyed during the await.
    self->m_diagnosticResult = std::move(result);
    self->m_isRunning = false;
    // rebuildResult makes the rows and level box; refresh then sets the badge, time and button
    // from the same result.
    self->rebuildResult();
    self->refresh();
    emit self->runFinished();
}

QCoro::Task<> AudioDiagnosticsSection::fixThenRun(AudioDiagnosticIssue::FixAction action)
{
    QPointer<AudioDiagnosticsSection> self(this);
    AudioDiagnostics& service = m_service;
    // The clock is read into a local because it is still needed after the first suspension, when
    // this may already be gone.
    platform::Clock& clock = m_clock;
    co_await service.performFix(action);
    co_await clock.sleep(kPauseAfterFix);
    // If the card has gone during the fix or the pause, no run follows; otherwise a fresh run
    // shows the effect of the fix.
    if (self) self->runDiagnostic();
}

void AudioDiagnosticsSection::refresh()
{
    m_expand->setIcon(
        ui::symbol(m_isExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
            palette().color(QPalette::ButtonText)));
    m_body->setVisible(m_isExpanded);
    // A disabled button hands its focus on to the next control: hold the focus on the card
    // while the run lasts and give it back to the button afterwards.
    if (m_isRunning && m_run->hasFocus()) {
        m_returnFocus = true;
        setFocus(Qt::OtherFocusReason);
    }
    // Disabling comes after the focus move, so the focus is already on the card when the button
    // gives it up.
    m_run->setEnabled(!m_isRunning);
    if (!m_isRunning && m_returnFocus) {
        m_returnFocus = false;
        // Only when the focus is still on the card: if it was moved elsewhere during the run, it
        // stays there.
        if (hasFocus()) m_run->setFocus(Qt::OtherFocusReason);
    }
    m_spinner->setVisible(m_isRunning);
    m_runSymbol->setVisible(!m_isRunning);
    m_runText->setText(
        m_isRunning ? QStringLiteral("Running...") : QStringLiteral("Run Diagnostic"));
    m_runText->setOpacity(m_isRunning ? 0.5 : 1.0);
    m_runSymbol->setOpacity(m_isRunning ? 0.5 : 1.0);
    // The visible label lives in a child layout, not in the button's own text, so the minimum size
    // is taken from that layout; it is recomputed each time because the text changes length
    // between the two states.
    m_run->setMinimumSize(m_run->layout()->sizeHint());

    // With no result only the chevron, body and run button are set; badge and last-run label stay
    // hidden.
    m_badge->setVisible(m_diagnosticResult.has_value());
    m_lastRun->setVisible(m_diagnosticResult.has_value());
    if (!m_diagnosticResult) return;
    // An unhealthy result names its issue count, e.g. three issues give a red "3 issues".
    if (m_diagnosticResult->isHealthy())
        m_badge->setStatus(QStringLiteral("Healthy"), NamedColor::green);
    else
        m_badge->setStatus(
            QStringLiteral("%1 issues").arg(m_diagnosticResult->issues.size()), NamedColor::red);
    // The short time style is hours and minutes; some locales' short form still has seconds.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Seconds go with their separator, e.g. "HH:mm:ss" becomes "HH:mm"; a format without them is
    // left as it is.
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    m_lastRun->setText(QStringLiteral("Last run: ")
        + QLocale().toString(m_diagnosticResult->timestamp.toLocalTime().time(), format));
}

void AudioDiagnosticsSection::rebuildResult()
{
    // Each old item is taken off the column; its widget is hidden at once and deleted later from
    // the event loop, while the layout item itself is deleted now.
    while (QLayoutItem* item = m_resultColumn->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The row pointers go with their widgets, so issueRows() no longer lists rows marked for
    // deletion.
    m_issueRows.clear();
    m_resultArea->setVisible(m_diagnosticResult.has_value());
    if (!m_diagnosticResult) return;

    // Either the issue list or the all-clear card is added, never both.
    if (!m_diagnosticResult->issues.isEmpty()) {
        auto* list = new QWidget(m_resultArea);
        list->setObjectName(QStringLiteral("issueList"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        for (const auto& issue : m_diagnosticResult->issues) {
            auto* row = new DiagnosticIssueRow(issue, list);
            // Each row's Fix button reaches applyFix with that row's own action.
            connect(
                row, &DiagnosticIssueRow::fixRequested, this, &AudioDiagnosticsSection::applyFix);
            rows->addWidget(row);
            m_issueRows.append(row);
        }
        m_resultColumn->addWidget(list);
    } else {
        auto* allClear = new CardFrame(m_resultArea);
        allClear->setObjectName(QStringLiteral("allClear"));
        allClear->setRadius(8);
        allClear->setFill(NamedColor::green, 0.1);
        allClear->body()->setContentsMargins(12, 10, 12, 10);
        auto* line = new QHBoxLayout;
        line->addWidget(new SymbolLabel(
            QStringLiteral("checkmark.circle.fill"), 13, NamedColor::green, allClear));
        line->addWidget(new StyledLabel(QStringLiteral("All audio systems are working correctly"),
            TextStyle::body, NamedColor::secondary, allClear));
        line->addStretch(1);
        allClear->body()->addLayout(line);
        m_resultColumn->addWidget(allClear);
    }

    // The level box is added only for a capture test that succeeded; a missing test or any other
    // kind adds nothing.
    const auto capture = m_diagnosticResult->captureTestResult;
    if (capture && capture->kind() == AudioDiagnosticResult::CaptureTestResult::Kind::success) {
        auto* levelBox = new CardFrame(m_resultArea);
        levelBox->setObjectName(QStringLiteral("levelBox"));
        levelBox->setRadius(8);
        levelBox->body()->setContentsMargins(12, 10, 12, 10);
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* heading = new StyledLabel(
            QStringLiteral("Audio Level Test"), TextStyle::caption, NamedColor::primary, levelBox);
        heading->setWeight(QFont::Bold);
        texts->addWidget(heading);
        auto* figures = new QHBoxLayout;
        auto* average = new StyledLabel(QStringLiteral("Avg: ")
                + diagnosticreport::formatOneDecimal(capture->averageLevel())
                + QStringLiteral(" dB"),
            TextStyle::caption, NamedColor::secondary, levelBox);
        average->setObjectName(QStringLiteral("averageLevel"));
        auto* peak = new StyledLabel(QStringLiteral("Peak: ")
                + diagnosticreport::formatOneDecimal(capture->peak()) + QStringLiteral(" dB"),
            TextStyle::caption, NamedColor::secondary, levelBox);
        peak->setObjectName(QStringLiteral("peakLevel"));
        figures->addWidget(average);
        figures->addWidget(peak);
        figures->addStretch(1);
        texts->addLayout(figures);
        line->addLayout(texts);
        line->addStretch(1);
        // The bar shows the average level, not the peak, at a fixed width of 100.
        auto* indicator = new AudioLevelIndicator(capture->averageLevel(), levelBox);
        indicator->setFixedWidth(100);
        line->addWidget(indicator);
        levelBox->body()->addLayout(line);
        m_resultColumn->addWidget(levelBox);
    }
}

QString AudioDiagnosticsSection::runText() const
{
    // Reads the label, so it reports whatever refresh last set.
    return m_runText->text();
}
