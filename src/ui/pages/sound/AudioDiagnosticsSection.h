#pragma once

#include <chrono>
#include <optional>

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include "audio/AudioDiagnosticResult.h"

class AudioDiagnostics;
class AudioLevelIndicator;
class Badge;
class BusySpinner;
class CardFrame;
class DiagnosticIssueRow;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class StyledLabel;
class SymbolLabel;

namespace platform {
class Clock;
}

// "Audio Diagnostics": runs the full diagnostic on request, after a fix, and when the quick
// check finds a problem as the card comes on screen; shows the findings with their fixes, the
// all-clear, the measured level and the time of the last run. It keeps its own last result:
// a new card starts without one.
class AudioDiagnosticsSection : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPauseAfterFix { 500 };

    AudioDiagnosticsSection(
        AudioDiagnostics& service, platform::Clock& clock, QWidget* parent = nullptr);

    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    bool isRunning() const { return m_isRunning; }
    const std::optional<AudioDiagnosticResult>& diagnosticResult() const
    {
        return m_diagnosticResult;
    }

    void runDiagnostic();
    void applyFix(AudioDiagnosticIssue::FixAction action);

    QPushButton* runButton() const { return m_run; }
    // "Run Diagnostic", or "Running..." while a run started here goes on.
    QString runText() const;
    QToolButton* expandButton() const { return m_expand; }
    Badge* statusBadge() const { return m_badge; }
    QList<DiagnosticIssueRow*> issueRows() const { return m_issueRows; }

signals:
    void expandedChanged(bool expanded);
    // A run started by this card has ended and its result is shown.
    void runFinished();
    // The appear check has answered.
    void appearCheckFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> appearCheck();
    QCoro::Task<> run();
    QCoro::Task<> fixThenRun(AudioDiagnosticIssue::FixAction action);
    void refresh();
    void rebuildResult();

    AudioDiagnostics& m_service;
    platform::Clock& m_clock;
    bool m_isExpanded = false;
    bool m_isRunning = false;
    std::optional<AudioDiagnosticResult> m_diagnosticResult;

    Badge* m_badge;
    QToolButton* m_expand;
    CardFrame* m_body;
    QPushButton* m_run;
    BusySpinner* m_spinner;
    SymbolLabel* m_runSymbol;
    StyledLabel* m_runText;
    StyledLabel* m_lastRun;
    QWidget* m_resultArea;
    QVBoxLayout* m_resultColumn;
    QList<DiagnosticIssueRow*> m_issueRows;
    // The run button had the focus when the run started.
    bool m_returnFocus = false;
};
