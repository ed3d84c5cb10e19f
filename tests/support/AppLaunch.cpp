/*
 * Runs the real application binary from tests. makeModel() generates the tiny model once through a
 * short-lived AppHome and keeps a copy in its own temporary folder. prepare() then copies that
 * model into each home and selects it, so makeModel() must have succeeded first. launchUntilUp()
 * starts the binary with a home's environment and polls its merged output for a ready line. stop()
 * and leaves() end the run within a time guard and kill the process if needed, with
 * processReport() describing a hung process from /proc.
 */
#include "support/AppLaunch.h"

#include <sched.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/AppHome.h"
#include "support/TestEnvironment.h"

namespace applaunch {

QString PreparedHomes::makeModel()
{
    if (!m_models.isValid()) return QStringLiteral("no temporary folder for the model");
    // This home is deleted when the function returns, so the model is copied out of it before
    // then.
    AppHome maker;
    const QString why = maker.placeTestModel(WhisperModelVariant::tiny, testenv::buildDir());
    if (!why.isEmpty()) return why;
    const QString model = m_models.filePath(QStringLiteral("model.bin"));
    // QFile::copy does not overwrite, so a second makeModel() on the same object fails here.
    if (!QFile::copy(maker.modelPath(WhisperModelVariant::tiny), model))
        return QStringLiteral("cannot copy the model to ") + model;
    m_model = model;
    return {};
}

void PreparedHomes::prepare(AppHome& home) const
{
    // A failing QVERIFY returns from prepare(), so the steps after it are skipped and the caller
    // sees the failure through the test state.
    QVERIFY(home.isValid());
    QVERIFY(!m_model.isEmpty());
    const QString target = home.modelPath(WhisperModelVariant::tiny);
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    QVERIFY(QFile::copy(m_model, target));
    home.editSettings(
        [](UserSettings& settings) { settings.setSelectedModel(WhisperModelVariant::tiny); });
    home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);
}

void onOneProcessor(QProcess& app)
{
    // The modifier runs in the child between fork and exec, so only the launched app is pinned.
    app.setChildProcessModifier([] {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        // Picks the highest-numbered allowed CPU. For allowed CPUs {0,1,2,3} the child runs on 3
        // alone. If reading the mask fails, the child keeps the mask it inherited.
        for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
    });
}

void launch(QProcess& app, const QProcessEnvironment& env)
{
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(testenv::buildDir() + "/src/quillmar");
}

bool launchUntilUp(QProcess& app, const QProcessEnvironment& env, QString& output)
{
    launch(app, env);
    if (!app.waitForStarted()) {
        output += app.errorString();
        return false;
    }
    // Events are served meanwhile: a notification server the test runs may be asked.
    const bool up = QTest::qWaitFor(
        [&] {
            // The whole accumulated output is searched, so a ready line split across two reads is
            // still found.
            output += QString::fromUtf8(app.readAll());
            return output.contains(QStringLiteral("Initialization complete"));
        },
        kStartGuardMs);
    if (!up) output += QStringLiteral("\nnot up in time");
    return up;
}

bool leaves(QProcess& app, QString& output)
{
    const bool ended = app.waitForFinished(kExitGuardMs);
    // The report is taken before the kill, while the threads still exist to be described.
    if (!ended) output += "\nstill running:\n" + processReport(app.processId());
    output += QString::fromUtf8(app.readAll());
    if (!ended) {
        app.kill();
        // Waiting after the kill reaps the child before the QProcess is reused or destroyed.
        app.waitForFinished();
    }
    return ended;
}

void stop(QProcess& app)
{
    app.terminate();
    QString output;
    QVERIFY2(leaves(app, output), qPrintable(output));
}

QStringList engineLines(const QString& output)
{
    // The ^ anchors only the first group, so engine prefixes must start a line, while the three
    // error phrases match anywhere in it.
    static const QRegularExpression engine("^(\\[whisper\\.cpp\\]|whisper_|ggml_)|"
                                           "not all tensors loaded|failed to load model|"
                                           "failed to encode");
    QStringList lines;
    for (const QString& line : output.split(u'\n'))
        if (engine.match(line).hasMatch()) lines << line;
    return lines;
}

QString processReport(qint64 pid)
{
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    QString report;
    QFile status(base + "/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Sig") || line.startsWith("ShdPnd") || line.startsWith("State"))
                report += QString::fromLatin1(line) + '\n';
    for (const QString& task : QDir(base + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char* name) {
            QFile file(base + "/task/" + task + '/' + name);
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed())
                                                  : QString();
        };
        const QString stat = read("stat");
        // The state letter follows the last ')' because the command name in parentheses may itself
        // contain spaces or ')'. For "1234 (quillmar) S 1" the ')' is at index 14, and index 16
        // holds S. A stat file that cannot be read gives an empty state.
        const auto state = stat.mid(stat.lastIndexOf(')') + 2, 1);
        report += QStringLiteral("thread %1 %2 %3 wchan=%4\n")
                      .arg(task, read("comm"), state, read("wchan"));
    }
    return report;
}

} // namespace applaunch
