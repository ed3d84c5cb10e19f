#pragma once

#include <QList>
#include <QObject>

#include <QCoroSignal>

#include "audio/AudioQuickCheck.h"

// Answers quick checks with `issue`; with `holdChecks` set, a check waits until the test
// calls finishChecks(). Fixes are recorded, and `issueAfterFix` (when set) becomes the
// answer once a fix ran.
class FakeAudioQuickCheck : public QObject, public AudioQuickCheck
{
    Q_OBJECT
public:
    QCoro::Task<std::optional<AudioDiagnosticIssue>> quickCheck() override
    {
        ++checks;
        if (holdChecks) co_await qCoro(this, &FakeAudioQuickCheck::released);
        co_return issue;
    }
    QCoro::Task<> performFix(AudioDiagnosticIssue::FixAction action) override
    {
        fixes.append(action);
        if (issueAfterFix) issue = *issueAfterFix;
        co_return;
    }
    void finishChecks() { emit released(); }

    std::optional<AudioDiagnosticIssue> issue;
    std::optional<std::optional<AudioDiagnosticIssue>> issueAfterFix;
    bool holdChecks = false;
    int checks = 0;
    QList<AudioDiagnosticIssue::FixAction> fixes;

signals:
    void released();
};
