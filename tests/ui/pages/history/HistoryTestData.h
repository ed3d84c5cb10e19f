/*
 * Helpers shared by the History page tests: historyRecord builds a TranscriptionResult at a fixed
 * offset before the fixture clock, and HistoryRig wires a PageFixture and a file revealer into the
 * HistoryServices the page and its sheets take.
 */
#pragma once

#include <QDateTime>
#include <QTimeZone>

#include "history/TranscriptionResult.h"
#include "support/FakeFileRevealer.h"
#include "support/PageFixture.h"
#include "ui/pages/history/HistoryServices.h"

// A record made `minutesAgo` before the fixture clock's 14 March 2026, 09:30.
inline TranscriptionResult historyRecord(
    const QString& text, int minutesAgo = 0, double duration = 4.0)
{
    TranscriptionResult r;
    r.id = QUuid::createUuid();
    r.text = text;
    // Goes back 60 * minutesAgo seconds, e.g. 47 minutes is 2820 seconds earlier.
    r.timestamp = TranscriptionResult::referenceSeconds(
        QDateTime(QDate(2026, 3, 14), QTime(9, 30)).addSecs(-60 * minutesAgo));
    r.duration = duration;
    r.processingTime = 1.27;
    return r;
}

// The page's services on the fixture's fakes.
struct HistoryRig
{
    PageFixture fixture;
    FakeFileRevealer revealer;
    // Depends on fixture, which is declared above it and so is built first.
    QString recordings = fixture.dir.path() + QStringLiteral("/Recordings");

    HistoryServices services()
    {
        return { fixture.dictation, fixture.store, fixture.clipboard, fixture.clock,
            fixture.prompter, revealer, recordings };
    }
};
