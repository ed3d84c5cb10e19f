// Start-up of the real application under an X session with a tray host (scripts/test-env):
// time from process start to the tray icon on screen, to "Initialization complete" and to the
// stored history's arrival, and while idle in the 10 s that follow the model load: the CPU it
// uses, the wake-ups of all its threads and its resident memory. Once with the small generated
// model, once with a generated model of the real base size.
// With --history N the stored history holds N realistic entries (the app keeps 100; a longer
// record comes only from outside).
// With --click-tray the tray icon is clicked as soon as it shows, and the time to the main
// window on screen is printed.
// Usage: bench_startup [runs] [--history N] [--click-tray]
//   (QUILLMAR_BUILD_DIR names the build tree)

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <unistd.h>

#include "RealisticEntry.h"
#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "support/AppHome.h"

// Last: Xlib's macros (Bool, None, ...) collide with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Our mapped windows anywhere in the tree: at start-up only the tray icon; a main window after.
void viewableWindows(Display* display, Window window, pid_t pid, Atom pidAtom, QList<Window>* found)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                &count, &after, &data)
                == Success
            && data) {
            const bool ours = count == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
            XFree(data);
            if (ours) found->append(window);
        }
    }
    Window root, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i)
        viewableWindows(display, children[i], pid, pidAtom, found);
    if (children) XFree(children);
}

QList<Window> viewableWindows(Display* display, pid_t pid, Atom pidAtom)
{
    QList<Window> found;
    viewableWindows(display, DefaultRootWindow(display), pid, pidAtom, &found);
    return found;
}

struct ProcStat
{
    double cpuSeconds = 0;
    long rssKilobytes = 0;
    // The most it was resident at any time (a long history's load is the peak).
    long peakRssKilobytes = 0;
};

long field(const QByteArray& status, const char* name)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ')[0].toLong();
    return 0;
}

QHash<QString, long> switchesByThread(qint64 pid)
{
    QHash<QString, long> switches;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile thread(tasks + u'/' + tid + QStringLiteral("/status"));
        if (thread.open(QIODevice::ReadOnly))
            switches.insert(tid, field(thread.readAll(), "voluntary_ctxt_switches:"));
    }
    return switches;
}

// Voluntary switches of every thread over `seconds`, read every 100 ms: summing two readings
// would lose the threads that exit in between (and give a negative count when a thread id is
// reused). A thread that exits loses at most its last 100 ms; a reused id starts over.
long wakeupsDuring(qint64 pid, int seconds, QHash<QString, long>* threads)
{
    QHash<QString, long> first, last;
    long total = 0;
    QElapsedTimer clock;
    clock.start();
    for (bool initial = true;; initial = false) {
        const QHash<QString, long> now = switchesByThread(pid);
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (!last.contains(it.key())) {
                first.insert(it.key(), initial ? it.value() : 0);
            } else if (it.value() < last.value(it.key())) {
                total += last.value(it.key()) - first.value(it.key());
                first.insert(it.key(), 0);
            }
            last.insert(it.key(), it.value());
        }
        if (clock.elapsed() >= seconds * 1000) {
            *threads = now;
            break;
        }
        QThread::msleep(100);
    }
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        total += it.value() - first.value(it.key());
    return total;
}

ProcStat readStat(qint64 pid)
{
    ProcStat stat;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(file.readAll());
        const QStringList fields
            = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        // utime and stime are fields 14 and 15; after the name they are at 11 and 12.
        if (fields.size() > 12)
            stat.cpuSeconds
                = (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK);
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        stat.rssKilobytes = field(text, "VmRSS:");
        stat.peakRssKilobytes = field(text, "VmHWM:");
    }
    return stat;
}

struct Run
{
    double trayMs = -1;
    double initMs = -1;
    // The stored history in the views.
    double historyMs = -1;
    // With --click-tray: the tray icon clicked as soon as it shows, to the main window on
    // screen.
    double clickToWindowMs = -1;
    double idleCpuMs = -1;
    long idleWakeups = -1;
    double idleRssMb = -1;
    double peakRssMb = -1;
    int threads = 0;
};

Run runOnce(const QString& buildDir, Display* display, const QString& size, int historyEntries,
    bool clickTray)
{
    Run run;
    AppHome home;
    if (historyEntries > 0) {
        QList<TranscriptionResult> history;
        QRandomGenerator random(7);
        for (int i = 0; i < historyEntries; ++i)
            history.append(realisticEntry(random, historyEntries - i));
        home.defaults().setJson(
            QStringLiteral("transcriptionHistory"), *TranscriptionResult::toJsonList(history));
    }
    const WhisperModelVariant variant
        = size == "base" ? WhisperModelVariant::base : WhisperModelVariant::tiny;
    if (const QString why = home.placeTestModel(variant, buildDir, size); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return run;
    }
    home.editSettings([variant](UserSettings& settings) { settings.setSelectedModel(variant); });
    // No release-feed request leaves this machine.
    home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);

    QProcess app;
    app.setProcessEnvironment(home.environment());
    app.setProcessChannelMode(QProcess::MergedChannels);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    QElapsedTimer clock;
    clock.start();
    app.start(buildDir + QStringLiteral("/src/quillmar"));
    if (!app.waitForStarted()) return run;
    QByteArray output;
    bool loaded = false;
    double clickedAt = -1;
    while (clock.elapsed() < 60000
        && (run.trayMs < 0 || run.initMs < 0 || run.historyMs < 0 || !loaded
            || (clickTray && run.clickToWindowMs < 0))) {
        app.waitForReadyRead(2);
        output += app.readAll();
        if (run.initMs < 0 && output.contains("[AppDelegate] Initialization complete"))
            run.initMs = clock.nsecsElapsed() / 1e6;
        if (run.historyMs < 0 && output.contains("[TranscriptionViewModel] History loaded:"))
            run.historyMs = clock.nsecsElapsed() / 1e6;
        if (run.trayMs < 0 || (clickedAt >= 0 && run.clickToWindowMs < 0)) {
            const QList<Window> windows = viewableWindows(display, pid_t(app.processId()), pidAtom);
            if (run.trayMs < 0 && !windows.isEmpty()) {
                run.trayMs = clock.nsecsElapsed() / 1e6;
                if (clickTray) {
                    clickedAt = clock.nsecsElapsed() / 1e6;
                    QProcess::execute(QStringLiteral("xdotool"),
                        { QStringLiteral("mousemove"), QStringLiteral("--window"),
                            QString::number(windows.first()), QStringLiteral("4"),
                            QStringLiteral("4"), QStringLiteral("click"), QStringLiteral("1") });
                }
            } else if (clickedAt >= 0 && windows.size() > 1) {
                run.clickToWindowMs = clock.nsecsElapsed() / 1e6 - clickedAt;
            }
        }
        // The first delivery is the flag at start-up (false); a load then reports true, false.
        const qsizetype lastTrue = output.lastIndexOf("isModelLoading changed to: true");
        const qsizetype lastFalse = output.lastIndexOf("isModelLoading changed to: false");
        loaded = (lastTrue >= 0 && lastFalse > lastTrue)
            || (lastTrue < 0 && run.initMs >= 0 && clock.elapsed() > run.initMs + 2000);
    }
    // Idle: after the model load, nothing should wake the process.
    QThread::msleep(1000);
    app.readAll();
    const ProcStat before = readStat(app.processId());
    // Each time a thread blocks it is woken again later.
    QHash<QString, long> threads;
    run.idleWakeups = wakeupsDuring(app.processId(), 10, &threads);
    const ProcStat after = readStat(app.processId());
    run.idleCpuMs = (after.cpuSeconds - before.cpuSeconds) * 1000.0;
    run.idleRssMb = double(after.rssKilobytes) / 1024.0;
    run.peakRssMb = double(after.peakRssKilobytes) / 1024.0;
    run.threads = int(threads.size());
    app.terminate();
    app.waitForFinished(10000);
    return run;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int runs = 3;
    int historyEntries = 0;
    bool clickTray = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--click-tray") == 0)
            clickTray = true;
        else if (qstrcmp(argv[i], "--history") == 0 && i + 1 < argc)
            historyEntries = std::max(0, atoi(argv[++i]));
        else
            runs = std::max(1, atoi(argv[i]));
    }
    const QString buildDir
        = qEnvironmentVariable("QUILLMAR_BUILD_DIR", QStringLiteral(QUILLMAR_BENCH_BUILD_DIR));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display: run under scripts/test-env\n");
        return 2;
    }
    for (const QString& size : { QStringLiteral("mini"), QStringLiteral("base") }) {
        QList<double> tray, init, history, afterTray, idleCpu, wakeups, rss, peak, toWindow;
        for (int i = 0; i < runs; ++i) {
            const Run run = runOnce(buildDir, display, size, historyEntries, clickTray);
            std::printf("%s model, run %d: tray icon %.1f ms, initialization complete %.1f ms, "
                        "history loaded %.1f ms (%.1f ms after the tray), idle CPU %.1f ms / 10 s, "
                        "%ld wake-ups / 10 s over %d threads, RSS %.1f MB, peak RSS %.1f MB\n",
                qPrintable(size), i + 1, run.trayMs, run.initMs, run.historyMs,
                run.historyMs - run.trayMs, run.idleCpuMs, run.idleWakeups, run.threads,
                run.idleRssMb, run.peakRssMb);
            if (clickTray)
                std::printf("  tray clicked as it showed: main window on screen %.1f ms later\n",
                    run.clickToWindowMs);
            std::fflush(stdout);
            toWindow.append(run.clickToWindowMs);
            tray.append(run.trayMs);
            init.append(run.initMs);
            history.append(run.historyMs);
            afterTray.append(run.historyMs - run.trayMs);
            peak.append(run.peakRssMb);
            idleCpu.append(run.idleCpuMs);
            wakeups.append(double(run.idleWakeups));
            rss.append(run.idleRssMb);
        }
        std::printf(
            "%s model, median of %d: tray icon shown %.1f ms, initialization complete "
            "%.1f ms, history loaded %.1f ms (%.1f ms after the tray), idle CPU %.1f ms per "
            "10 s (%.3f%% of a core), %.0f wake-ups per 10 s (all threads), RSS idle "
            "%.1f MB, peak RSS %.1f MB\n",
            qPrintable(size), runs, median(tray), median(init), median(history), median(afterTray),
            median(idleCpu), median(idleCpu) / 100.0, median(wakeups), median(rss), median(peak));
        if (clickTray)
            std::printf("%s model, median of %d: main window %.1f ms after the tray click\n",
                qPrintable(size), runs, median(toWindow));
    }
    XCloseDisplay(display);
    return 0;
}
