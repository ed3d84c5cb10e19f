#pragma once

#include <QList>
#include <QObject>

#include <QCoroSignal>

#include "audio/AudioDiagnostics.h"

// Answers quick checks with `issue`; with `holdChecks` set, a check waits until the test
// calls finishChecks(). Fixes are recorded, and `issueAfterFix` (when set) becomes the
// answer once a fix ran. Full runs answer `runResult` (stamped with a fresh time when none
// is set); with `holdRuns` set, each waits for finishRuns().
class FakeAudioQuickCheck : public QObject, public AudioDiagnostics
{
    Q_OBJECT
public:
    QCoro::Task<std::optional<AudioDiagnosticIssue>> quickCheck() override
    {
        ++checks;
        if (holdChecks) co_await qCoro(this, &FakeAudioQuickCheck::released);
        ++checksAnswered;
        co_return issue;
    }
    QCoro::Task<> performFix(AudioDiagnosticIssue::FixAction action) override
    {
        fixes.append(action);
        if (issueAfterFix) issue = *issueAfterFix;
        co_return;
    }
    QCoro::Task<AudioDiagnosticResult> runDiagnostics() override
    {
        ++runs;
        AudioDiagnosticResult result = runResult;
        if (holdRuns) co_await qCoro(this, &FakeAudioQuickCheck::runsReleased);
        co_return result;
    }
    void finishChecks() { emit released(); }
    void finishRuns() { emit runsReleased(); }

    std::optional<AudioDiagnosticIssue> issue;
    std::optional<std::optional<AudioDiagnosticIssue>> issueAfterFix;
    bool holdChecks = false;
    int checks = 0;
    // Checks that got past their hold (the caller resumes at once after the answer).
    int checksAnswered = 0;
    QList<AudioDiagnosticIssue::FixAction> fixes;
    AudioDiagnosticResult runResult;
    bool holdRuns = false;
    int runs = 0;

signals:
    void released();
    void runsReleased();
};
