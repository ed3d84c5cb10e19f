/*
 * Tests Permissions, which maps the platform's microphone authorization numbers onto
 * MicrophoneStatus and requests microphone access only while the status is undecided. It also
 * reports accessibility trust, prompting only on request, and opens settings panes. Most tests
 * drive it through FakePermissionsBackend and block on its coroutine results with QCoro::waitFor.
 * The rest use the system backend, the Wayland explanation from SystemAccessibilityQuery, the
 * Wayland start-up warning, and settings programs found on PATH. FakePrograms replaces those
 * programs with scripts in a temporary folder.
 */
#include <QFile>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "platform/PermissionsBackend.h"
#include "platform/SettingsLauncher.h"
#include "platform/SystemAccessibilityQuery.h"
#include "desktop/Permissions.h"
#include "desktop/WaylandSession.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakePermissionsBackend.h"
#include "support/FakePrompter.h"

using Status = Permissions::MicrophoneStatus;

namespace {

// Settings programs that only write down how they were started, on a PATH of their own.
class FakePrograms
{
public:
    // Each script writes "$0 $*" to a temporary file and then moves it onto the log, so started()
    // sees either no log or the whole line, never half of one.
    explicit FakePrograms(const QStringList& names)
        : m_savedPath(qgetenv("PATH"))
    {
        for (const QString& name : names) {
            QFile script(m_dir.path() + u'/' + name);
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\necho \"$0 $*\" > \"" + log().toUtf8() + ".tmp\"\n/bin/mv \""
                + log().toUtf8() + ".tmp\" \"" + log().toUtf8() + "\"\n");
            script.close();
            // The owner-execute bit lets the launcher run the script.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH holds only this folder, so only the listed names can be found; the destructor puts
        // the old PATH back.
        qputenv("PATH", m_dir.path().toUtf8());
    }
    ~FakePrograms() { qputenv("PATH", m_savedPath); }
    QString log() const { return m_dir.path() + QStringLiteral("/started"); }
    QString folder() const { return m_dir.path(); }
    // Empty until one of the scripts has run.
    QString started() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

// Counts reads in a counter that outlives every instance.
class CountingBackend : public FakePermissionsBackend
{
public:
    // A static atomic, because the read may run on a pool thread and the test checks the count
    // after the backend has been destroyed.
    static inline std::atomic<int> reads { 0 };
    int microphoneAuthorization() override
    {
        ++reads;
        return kAuthorized;
    }
};

} // namespace

class TestPermissions : public QObject
{
    Q_OBJECT
private slots:
    void statusFromPlatform_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<Status>("status");
        QTest::newRow("not determined") << 0 << Status::notDetermined;
        QTest::newRow("restricted") << 1 << Status::restricted;
        QTest::newRow("denied") << 2 << Status::denied;
        QTest::newRow("authorized") << 3 << Status::authorized;
        // Values outside 0 to 3, such as 4 or -1, fall back to notDetermined.
        QTest::newRow("a later value") << 4 << Status::notDetermined;
        QTest::newRow("nonsense") << -1 << Status::notDetermined;
    }
    void statusFromPlatform()
    {
        QFETCH(int, value);
        QFETCH(Status, status);
        QCOMPARE(Permissions::statusFromPlatform(value), status);

        FakePermissionsBackend platform;
        Permissions permissions(platform);
        // Set after Permissions is built, so the status must be read when asked rather than at
        // construction.
        platform.authorization = value;
        QCOMPARE(QCoro::waitFor(permissions.microphoneStatus()), status);
    }

    void caseNames()
    {
        QCOMPARE(Permissions::name(Status::notDetermined), QString("notDetermined"));
        QCOMPARE(Permissions::name(Status::restricted), QString("restricted"));
    }

    // The platform shows its dialog only while undecided; a decided status answers at once.
    void requestAsksOnlyWhileUndecided_data()
    {
        QTest::addColumn<int>("authorization");
        QTest::addColumn<bool>("userGrants");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("dialogs");
        // A decided status ignores what the user would choose: 3 grants even when the user would
        // refuse, and 1 or 2 refuse even when the user would allow.
        QTest::newRow("already granted") << 3 << false << true << 0;
        QTest::newRow("already denied") << 2 << true << false << 0;
        QTest::newRow("restricted") << 1 << true << false << 0;
        QTest::newRow("undecided, user allows") << 0 << true << true << 1;
        QTest::newRow("undecided, user refuses") << 0 << false << false << 1;
    }
    void requestAsksOnlyWhileUndecided()
    {
        QFETCH(int, authorization);
        QFETCH(bool, userGrants);
        QFETCH(bool, granted);
        QFETCH(int, dialogs);
        FakePermissionsBackend platform;
        Permissions permissions(platform);
        platform.authorization = authorization;
        platform.userGrants = userGrants;
        QCOMPARE(QCoro::waitFor(permissions.requestMicrophonePermission()), granted);
        QCOMPARE(platform.dialogsShown.load(), dialogs);
    }

    // A platform that drops the request without answering does not hang the caller.
    void anUnansweredRequestCountsAsRefused()
    {
        FakePermissionsBackend platform;
        Permissions permissions(platform);
        platform.authorization = 0;
        // The backend never calls back, and the request must still complete, answering false.
        platform.dropsRequest = true;
        QCOMPARE(QCoro::waitFor(permissions.requestMicrophonePermission()), false);
    }

    void currentStatusNeverPrompts()
    {
        FakePermissionsBackend platform;
        Permissions permissions(platform);
        platform.authorization = 1;
        platform.trusted = false;
        // currentStatus reports both permissions without prompting. isAccessibilityTrusted(true)
        // prompts once while untrusted, and not at all once trusted.
        const Permissions::Status status = QCoro::waitFor(permissions.currentStatus());
        QCOMPARE(status.microphone, Status::restricted);
        QCOMPARE(status.accessibility, false);
        QCOMPARE(platform.trustPrompts.load(), 0);

        QCOMPARE(permissions.isAccessibilityTrusted(true), false);
        QCOMPARE(platform.trustPrompts.load(), 1);
        platform.trusted = true;
        QCOMPARE(permissions.isAccessibilityTrusted(true), true);
        QCOMPARE(platform.trustPrompts.load(), 1);
    }

    // A Linux desktop has no system prompt: asking with prompt while untrusted shows the
    // explanation of why pasting is off; asking without, or while trusted, shows nothing.
    void aPromptWhileUntrustedExplainsWhyPastingIsOff()
    {
        FakePermissionsBackend platform;
        FakeAccessibilityQuery explainer;
        explainer.trusted = false;
        // The explainer passed here, not the backend, is the one that shows the prompt, so prompts
        // are counted on it.
        Permissions permissions(platform, &explainer);
        platform.trusted = false;
        QCOMPARE(permissions.isAccessibilityTrusted(false), false);
        QCOMPARE(QCoro::waitFor(permissions.currentStatus()).accessibility, false);
        QCOMPARE(explainer.prompts, 0);
        QCOMPARE(permissions.isAccessibilityTrusted(true), false);
        QCOMPARE(explainer.prompts, 1);
        platform.trusted = true;
        QCOMPARE(permissions.isAccessibilityTrusted(true), true);
        QCOMPARE(explainer.prompts, 1);
    }

    // In a Wayland session the explanation says what still works (the shortcuts only while an
    // X11 window has the focus, as the log says: the alert left that out) and how to get
    // pasting back, in words a user knows: no X extension names.
    void theWaylandExplanationSaysWhatToDo()
    {
        // The variable is restored before any check, so a failing check cannot leave later tests
        // in a Wayland session.
        const bool wasSet = qEnvironmentVariableIsSet("XDG_SESSION_TYPE");
        const QByteArray saved = qgetenv("XDG_SESSION_TYPE");
        qputenv("XDG_SESSION_TYPE", "wayland");
        FakePrompter prompter;
        platform::SystemAccessibilityQuery explainer(prompter);
        const bool trusted = explainer.isTrusted(true);
        if (wasSet)
            qputenv("XDG_SESSION_TYPE", saved);
        else
            qunsetenv("XDG_SESSION_TYPE");
        QVERIFY(!trusted);
        QCOMPARE(prompter.alerts.size(), 1);
        QCOMPARE(prompter.alerts.first().messageText, "Automatic Pasting Is Not Available");
        QCOMPARE(prompter.alerts.first().informativeText,
            "Quillmar cannot paste into other windows in a Wayland session. Your text is copied "
            "to the clipboard: paste it with Ctrl+V. Its shortcuts work only while an X11 "
            "(XWayland) window has the focus. To use them in every window and have your text "
            "pasted for you, log in to an X11 session (for example \"GNOME on Xorg\").");
    }

    // The start-up line of a Wayland session says the same, and "log in to" as the alert does.
    void theWaylandStartupLineSaysWhatToDo()
    {
        const auto line = WaylandSession::startupWarning(QStringLiteral("wayland"));
        QVERIFY(line);
        QVERIFY2(line->contains("the global shortcut fires only while an X11 (XWayland) window "
                                "has the focus"),
            qPrintable(*line));
        QVERIFY2(line->contains("Log in to an X11 session"), qPrintable(*line));
        // An X11 session gets no warning line.
        QVERIFY(!WaylandSession::startupWarning(QStringLiteral("x11")));
    }

    void settingsOpenTheirPane()
    {
        FakePermissionsBackend platform;
        Permissions permissions(platform);
        permissions.openMicrophoneSettings();
        permissions.openAccessibilitySettings();
        // Panes are opened in the order they were asked for.
        QCOMPARE(platform.opened,
            QList<platform::SettingsPane>(
                { platform::SettingsPane::microphone, platform::SettingsPane::accessibility }));
    }

    // A read still queued on the thread pool when its owner goes away never reaches the
    // backend: it answers "not determined" instead.
    void aQueuedReadOutlivesNoBackend()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore release;
        QSemaphore started;
        // Blockers fill every pool thread, so the read queued by microphoneStatus cannot start.
        // Acquiring started waits until all of them are running.
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([&] {
                started.release();
                release.acquire();
            });
        started.acquire(pool->maxThreadCount());

        auto backend = std::make_unique<CountingBackend>();
        auto permissions = std::make_unique<Permissions>(*backend);
        auto read = permissions->microphoneStatus();
        // The owner and then the backend are destroyed while the read is still queued. Releasing
        // the blockers lets it run, and it must answer notDetermined without reading, leaving
        // reads at 0.
        permissions.reset();
        backend.reset();
        release.release(pool->maxThreadCount());
        QCOMPARE(QCoro::waitFor(std::move(read)), Status::notDetermined);
        QCOMPARE(CountingBackend::reads.load(), 0);
        pool->waitForDone(); // the blockers still use the semaphores on their way out
    }

    // The desktop itself: nothing gates the microphone.
    void aPlainDesktopAuthorizesTheMicrophone()
    {
        // The system backend authorizes the microphone and grants a request.
        Permissions permissions(platform::PermissionsBackend::system());
        QCOMPARE(QCoro::waitFor(permissions.microphoneStatus()), Status::authorized);
        QCOMPARE(QCoro::waitFor(permissions.requestMicrophonePermission()), true);
    }

    void microphoneSettingsStartTheSoundSettings()
    {
        Permissions permissions(platform::PermissionsBackend::system());
        // With both programs installed, pavucontrol is the one chosen for the microphone pane.
        FakePrograms programs({ "pavucontrol", "gnome-control-center" });
        const auto command = platform::settingsCommand(platform::SettingsPane::microphone);
        QVERIFY(command);
        QCOMPARE(command->program, programs.folder() + "/pavucontrol");
        permissions.openMicrophoneSettings();
        // QTRY_COMPARE polls, because the script writes its log some time after the launch
        // returns.
        QTRY_COMPARE(programs.started(), programs.folder() + "/pavucontrol --tab=4");
    }

    void theNextInstalledProgramServes()
    {
        Permissions permissions(platform::PermissionsBackend::system());
        // With only gnome-control-center installed, the microphone pane opens it with "sound" and
        // the accessibility pane opens it with no argument.
        FakePrograms programs({ "gnome-control-center" });
        permissions.openMicrophoneSettings();
        QTRY_COMPARE(programs.started(), programs.folder() + "/gnome-control-center sound");
        // Removing the log stops the next check from passing on the first launch's line.
        QFile::remove(programs.log());
        permissions.openAccessibilitySettings();
        QTRY_COMPARE(programs.started(), programs.folder() + "/gnome-control-center");
    }

    void noSettingsProgramOpensNothing()
    {
        Permissions permissions(platform::PermissionsBackend::system());
        // With no program on PATH there is no command, the pane cannot be opened, and
        // openMicrophoneSettings must simply return.
        FakePrograms programs({});
        QVERIFY(!platform::settingsCommand(platform::SettingsPane::microphone));
        QVERIFY(!platform::openSettingsPane(platform::SettingsPane::accessibility));
        permissions.openMicrophoneSettings();
    }
};

QTEST_GUILESS_MAIN(TestPermissions)
#include "tst_permissions.moc"
