#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QProcess>

namespace testenv {

static bool runs(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString missing(const QString& service)
{
    // Run by ctest, a test holds the locks of the services its ENV_NEEDS names, and only those:
    // one that uses another service unnamed races the tests that share it under `ctest -j`.
    if (qEnvironmentVariableIsSet("QUILLMAR_TEST_NEEDS")
        && !qEnvironmentVariable("QUILLMAR_TEST_NEEDS").split(',').contains(service))
        return QStringLiteral("ENV_NEEDS in the test's CMakeLists.txt does not name ") + service
            + QStringLiteral(", so the test runs without its lock");
    if (service == QStringLiteral("x11")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return QStringLiteral("DISPLAY is not set");
        if (!runs(QStringLiteral("xdpyinfo"), {})
            && !runs(QStringLiteral("xdotool"), { QStringLiteral("getmouselocation") }))
            return QStringLiteral("no X server answers on ") + qEnvironmentVariable("DISPLAY");
        return {};
    }
    if (service == QStringLiteral("pulse")) {
        if (!runs(QStringLiteral("pactl"), { QStringLiteral("info") }))
            return QStringLiteral("no PulseAudio server answers");
        if (qEnvironmentVariableIsEmpty("QUILLMAR_TEST_MIC_FIFO"))
            return QStringLiteral("QUILLMAR_TEST_MIC_FIFO (the test microphone) is not set");
        return {};
    }
    if (service == QStringLiteral("dbus")) {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return QStringLiteral("DBUS_SESSION_BUS_ADDRESS is not set");
        return {};
    }
    return QStringLiteral("unknown service ") + service;
}

QString buildDir()
{
    return qEnvironmentVariable("QUILLMAR_BUILD_DIR");
}

QString sourceDir()
{
    return qEnvironmentVariable("QUILLMAR_SOURCE_DIR");
}

} // namespace testenv
