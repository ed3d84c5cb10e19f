// The History page on screen with a long list: the time from building the page until every
// row is built and laid out, and the time one new dictation takes to show (the history
// changes while the list is on screen). Run it under scripts/test-env (Xvfb).
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "support/FakeFileRevealer.h"
#include "support/PageFixture.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/HistoryView.h"

namespace {

TranscriptionResult entry(int index)
{
    static const QString sentence = QStringLiteral(
        "Please send the quarterly report to the whole team before Friday afternoon, with the "
        "budget numbers and the next steps we agreed on in the review. ");
    TranscriptionResult r;
    r.id = QUuid::createUuid();
    r.text = sentence.repeated(1 + index % 3).trimmed();
    r.improvedText = r.text + QStringLiteral(" (tidied)");
    r.timestamp = 800000000.0 - index * 60.0;
    r.duration = 4 + index % 30;
    r.processingTime = 0.7;
    return r;
}

// Milliseconds until the event loop has nothing left to do for the page.
double settle(QElapsedTimer& timer, HistoryView& view, int rows)
{
    while (view.rows().size() < rows)
        QApplication::processEvents();
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::printf("history page (ms): build = until every row is built and laid out; add = one\n"
                "new entry while the list is on screen\n");
    std::printf("%6s %10s %12s %10s\n", "rows", "build", "per row", "add");
    const QList<int> counts
        = argc > 1 ? QList<int> { QString(argv[1]).toInt() } : QList<int> { 100, 300, 1000 };
    for (const int count : counts) {
        PageFixture fixture;
        FakeFileRevealer revealer;
        QList<TranscriptionResult> list;
        for (int i = 0; i < count; ++i)
            list.append(entry(i));
        fixture.dictation.setTranscriptionHistory(list);
        const HistoryServices services { fixture.dictation, fixture.store, fixture.clipboard,
            fixture.clock, fixture.prompter, revealer, fixture.dir.path() };

        QElapsedTimer timer;
        timer.start();
        HistoryView view(services);
        view.resize(1000, 720);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) return 1;
        const double build = settle(timer, view, count);

        list.prepend(entry(count));
        timer.restart();
        fixture.dictation.setTranscriptionHistory(list);
        const double add = settle(timer, view, count + 1);
        std::printf("%6d %10.1f %12.3f %10.1f\n", count, build, build / count, add);
        std::fflush(stdout);
    }
    return 0;
}
