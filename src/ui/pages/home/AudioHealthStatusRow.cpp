/*
 * Keeps the audio status row in step with AudioQuickCheck. runCheck marks the row busy and starts
 * the check coroutine. When the check resumes, it stores the issue, clears the busy flag,
 * refreshes and emits checkFinished, then starts one more round if a device change arrived
 * meanwhile. Device changes are compared with the last recorded list and sound-server state, and
 * are ignored while the row is hidden because showing it checks anyway. The Fix button goes
 * through applyFix, which awaits performFix and then checks again. refresh is the only place the
 * visible widgets are updated from m_isChecking and m_issue.
 */
#include "ui/pages/home/AudioHealthStatusRow.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "audio/AudioDeviceService.h"
#include "audio/AudioQuickCheck.h"
#include "ui/kit/BusySpinner.h"
#include "ui/kit/Divider.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/TextStyle.h"

AudioHealthStatusRow::AudioHealthStatusRow(
    AudioQuickCheck& check, AudioDeviceService& devices, QWidget* parent)
    : QWidget(parent)
    , m_check(check)
    , m_devicesSeen(devices.availableDevices())
    , m_serverSeen(devices.isSoundServerReachable())
    , m_devices(devices)
{
    setObjectName(QStringLiteral("audioHealthRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Divider(this));

    auto* statusLine = new QHBoxLayout;
    statusLine->addWidget(new StyledLabel(
        QStringLiteral("Audio Status"), TextStyle::subheadline, NamedColor::secondary, this));
    statusLine->addStretch(1);
    m_spinner = new BusySpinner(0.6, this);
    m_spinner->setObjectName(QStringLiteral("audioCheckSpinner"));
    statusLine->addWidget(m_spinner);
    m_result = new QWidget(this);
    auto* result = new QHBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(4);
    m_resultSymbol = new SymbolLabel(
        QStringLiteral("checkmark.circle.fill"), 10.5, NamedColor::green, m_result);
    m_resultText = new StyledLabel(QString(), TextStyle::caption, NamedColor::green, m_result);
    m_resultText->setObjectName(QStringLiteral("audioStatusText"));
    result->addWidget(m_resultSymbol);
    result->addWidget(m_resultText);
    statusLine->addWidget(m_result);
    column->addLayout(statusLine);

    m_fixRow = new QWidget(this);
    m_fixRow->setObjectName(QStringLiteral("audioFixRow"));
    auto* fixRow = new QHBoxLayout(m_fixRow);
    fixRow->setContentsMargins(0, 4, 0, 0);
    m_remediation = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, m_fixRow);
    m_remediation->setObjectName(QStringLiteral("audioRemediation"));
    m_remediation->setMaximumLines(2);
    fixRow->addWidget(m_remediation, 1);
    m_fix = new QPushButton(QStringLiteral("Fix"), m_fixRow);
    m_fix->setObjectName(QStringLiteral("audioFix"));
    m_fix->setFont(textStyleFont(TextStyle::subheadline));
    fixRow->addWidget(m_fix);
    // The lambda re-reads m_issue at click time and does nothing when there is no issue or no fix
    // action.
    connect(m_fix, &QPushButton::clicked, this, [this] {
        if (m_issue && m_issue->fixAction()) applyFix(*m_issue->fixAction());
    });
    column->addWidget(m_fixRow);
    connect(&devices, &AudioDeviceService::availableDevicesChanged, this,
        &AudioHealthStatusRow::devicesChanged);
    // Starts out showing "Ready" with the spinner hidden; no check runs until the row is shown.
    refresh();
}

void AudioHealthStatusRow::devicesChanged(const QList<AudioDevice>& devices)
{
    const bool serverReachable = m_devices.isSoundServerReachable();
    // Ignored only when both the list and the server's reachability are unchanged; the server may
    // come back with the same, even empty, device list.
    if (devices == m_devicesSeen && serverReachable == m_serverSeen) return;
    m_devicesSeen = devices;
    m_serverSeen = serverReachable;
    if (!isVisible()) return; // coming on screen checks anyway
    // A running check is not interrupted; the flag makes check() run once more when it ends, so
    // several changes during one check cost only one extra run.
    if (m_isChecking)
        m_checkAgain = true;
    else
        runCheck();
}

void AudioHealthStatusRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming on screen checks afresh; a window returning from the minimised state does not.
    if (!event->spontaneous()) runCheck();
}

void AudioHealthStatusRow::runCheck()
{
    // Cleared before starting, so any change arriving during this run sets it again.
    m_checkAgain = false;
    m_isChecking = true;
    // Refreshing first shows the spinner; the task returned by check() is not awaited, and check()
    // itself handles completion.
    refresh();
    check();
}

void AudioHealthStatusRow::applyFix(AudioDiagnosticIssue::FixAction action)
{
    fixThenCheck(action);
}

QCoro::Task<> AudioHealthStatusRow::check()
{
    // The QPointer notices if the row is deleted while suspended; the service is bound to a local
    // so the call does not go through this.
    QPointer<AudioHealthStatusRow> self(this);
    AudioQuickCheck& service = m_check;
    auto found = co_await service.quickCheck();
    // The page may have gone while the check ran.
    if (!self) co_return;
    self->m_issue = found;
    self->m_isChecking = false;
    self->refresh();
    emit self->checkFinished();
    // self is tested again because slots connected to checkFinished may have deleted the row.
    if (self && self->m_checkAgain) self->runCheck();
}

QCoro::Task<> AudioHealthStatusRow::fixThenCheck(AudioDiagnosticIssue::FixAction action)
{
    QPointer<AudioHealthStatusRow> self(this);
    AudioQuickCheck& service = m_check;
    co_await service.performFix(action);
    // Rechecks only if the row still exists, going through runCheck so the spinner and the re-run
    // flag behave as for any other check.
    if (self) self->runCheck();
}

void AudioHealthStatusRow::refresh()
{
    m_spinner->setVisible(m_isChecking);
    m_result->setVisible(!m_isChecking);
    if (!m_issue) {
        m_resultSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_resultSymbol->setColor(NamedColor::green);
        m_resultText->setColor(NamedColor::green);
        m_resultText->setText(QStringLiteral("Ready"));
    } else {
        // Only a critical severity turns red; every other severity shows orange.
        const NamedColor colour = m_issue->severity() == AudioDiagnosticIssue::Severity::critical
            ? NamedColor::red
            : NamedColor::orange;
        m_resultSymbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
        m_resultSymbol->setColor(colour);
        m_resultText->setColor(colour);
        m_resultText->setText(m_issue->title());
    }
    // The fix row needs an issue, canAutoFix and a fix action all at once; the remediation text is
    // updated only then, so a hidden row may keep old text.
    const bool fixable = m_issue && m_issue->canAutoFix() && m_issue->fixAction();
    m_fixRow->setVisible(fixable);
    if (fixable) m_remediation->setText(m_issue->remediation());
}
