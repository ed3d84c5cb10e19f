// Every page of the main window is built afresh on each selection, so building, laying out
// and painting it must fit in one frame. Over realistic data (100 history entries, 200
// vocabulary words, 50 text shortcuts) this prints, per page, the median and the slowest
// time from the selection to the painted window, and from opening a fresh window on that
// page to the painted window (the first round of those also pays for the process's cold
// caches: fonts, icons, styles).
// Usage: bench_ui [runs per page] [fresh windows per page]
// A page lands here with one line in `pages` below (and its own data in fill(), if any).

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>

#include <QCoroTask>

#include "support/PageFixture.h"
#include "ui/windows/MainAppView.h"

namespace {

constexpr double kFrameMs = 16.0;

void fill(PageFixture& fixture)
{
    QList<TranscriptionResult> history;
    const QDateTime start = fixture.clock.now();
    for (int i = 0; i < 100; ++i) {
        TranscriptionResult result;
        result.id = QUuid::createUuid();
        result.text = QStringLiteral("Dictation number %1: let's move the weekly sync to "
                                     "Thursday afternoon and send the notes to the whole team "
                                     "before then, including the budget figures.")
                          .arg(i);
        result.improvedText = result.text + QStringLiteral(" (edited)");
        result.timestamp = TranscriptionResult::referenceSeconds(start.addSecs(-600 * i));
        result.duration = 4.0 + i % 20;
        result.processingTime = 0.8;
        history.append(result);
    }
    fixture.dictation.setTranscriptionHistory(history);
    const auto& categories = EnumCases<WordCategory>::table;
    for (int i = 0; i < 200; ++i)
        fixture.dictionary.addWord(QStringLiteral("Term%1").arg(i),
            i % 3 ? std::optional<QString>() : QStringLiteral("term %1").arg(i),
            categories[i % categories.size()].first);
    for (int i = 0; i < 50; ++i)
        fixture.quickPhrases.addPhrase(QStringLiteral("shortcut %1").arg(i),
            QStringLiteral("The longer text that shortcut %1 expands into.").arg(i),
            QStringLiteral("Work"));
    // A month of statistics, so the Stats page sums real buckets.
    const QDateTime today = fixture.clock.now();
    for (int day = 30; day >= 0; --day) {
        fixture.clock.setNow(today.addDays(-day));
        fixture.statistics.record(
            QStringLiteral("a dictation of eight words spoken just now"), 4.0);
    }
    fixture.clock.setNow(today);
    fixture.dictation.setLoaded(true, WhisperModelVariant::base);
    for (int i = 0; i < 6; ++i)
        fixture.deviceBackend.sourceList.append(FakeAudioDeviceBackend::source(
            QStringLiteral("alsa_input.device-%1.analog-stereo").arg(i),
            QStringLiteral("Input device %1").arg(i), quint32(i)));
    fixture.deviceBackend.defaultName = QStringLiteral("alsa_input.device-2.analog-stereo");
    fixture.devices.refreshDevices();
    fixture.signIn.signIn(MainAppView::superAdminEmails().first());
    // The Account page with a profile, and the dashboard over one finished load (each showing
    // asks for another, which the frozen test clock never finishes).
    fixture.auth.handleAuthorization({ AppleIdCredential { QStringLiteral("001234.abcdef"),
        MainAppView::superAdminEmails().first(), PersonNameComponents { "Jane", "Appleseed" } } });
    QCoro::connect(fixture.admin.loadData(), &fixture.admin, [] {});
    fixture.clock.advance(std::chrono::milliseconds(500));
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double slowest(const QList<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// A new main window opened on `section`: construction to painted window, in ms.
double openFresh(PageFixture& fixture, NavigationSection section)
{
    QElapsedTimer timer;
    timer.start();
    MainAppView view(fixture.services(), fixture.dictation);
    view.setSelectedSection(section);
    view.resize(1000, 700);
    view.show();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view.repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    view.hide();
    QApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int freshRuns = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    PageFixture fixture;
    fill(fixture);

    const QList<NavigationSection> pages = {
        NavigationSection::home,
        NavigationSection::history,
        NavigationSection::statistics,
        NavigationSection::quickPhrases,
        NavigationSection::dictionary,
        NavigationSection::style,
        NavigationSection::configuration,
        NavigationSection::sound,
        NavigationSection::models,
        NavigationSection::account,
        NavigationSection::admin,
    };

    // Fresh windows first, before any page has warmed the process; the pages take turns in
    // each round.
    QList<QList<double>> fresh(pages.size());
    for (int run = 0; run < freshRuns; ++run)
        for (qsizetype i = 0; i < pages.size(); ++i)
            fresh[i].append(openFresh(fixture, pages[i]));

    MainAppView view(fixture.services(), fixture.dictation);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();

    std::printf("%-16s %10s %10s %12s %10s  (ms; %d selections, %d fresh windows per page)\n",
        "page", "selection", "slowest", "fresh window", "slowest", runs, freshRuns);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const NavigationSection section = pages[page];
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            // Away first, so the selection builds the page anew.
            view.setSelectedSection(section == NavigationSection::home ? NavigationSection::account
                                                                       : NavigationSection::home);
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            view.setSelectedSection(section);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            view.repaint();
            times.append(timer.nsecsElapsed() / 1e6);
            QApplication::processEvents();
        }
        const double middle = median(times);
        std::printf("%-16s %10.2f %10.2f %12.2f %10.2f%s\n", qPrintable(rawValue(section)), middle,
            slowest(times), median(fresh[page]), slowest(fresh[page]),
            middle > kFrameMs ? "  selection over one frame" : "");
    }
    return 0;
}
