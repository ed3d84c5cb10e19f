#include <cstring>
#include <thread>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include "desktop/Permissions.h"
#include "platform/PermissionsBackend.h"
#include "audio/AudioDeviceService.h"
#include "dictation/AudioRecorder.h"
#include "settings/UserSettings.h"
#include "platform/AudioCapture.h"
#include "platform/Clock.h"
#include "platform/PulseDeviceBackend.h"
#include "platform/UserDefaults.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"
#include "support/TestMicrophone.h"

namespace {

double rmsDb(const QList<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return 10 * std::log10(sum / double(samples.size()));
}

} // namespace

class TestRecorderPulse : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("pulse");
        qputenv("XDG_STATE_HOME", m_dir.path().toUtf8());
    }

    // Speech fed into the test microphone comes back sample for sample, in the file too.
    void recordsSpeechFromThePipeSource()
    {
        const QList<float> spoken = testmic::speech(
            m_dir.path(), "Quillmar records this sentence through the pulse audio pipe source.");
        QVERIFY2(spoken.size() > 16000, "espeak-ng and sox made no speech");

        platform::UserDefaults store(m_dir.path() + QStringLiteral("/defaults"));
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        platform::PulseDeviceBackend backend;
        AudioDeviceService devices(backend);
        devices.selectDevice(QStringLiteral("mic"));
        Permissions permissions(platform::PermissionsBackend::system());
        AudioRecorder recorder(devices, backend, platform::AudioCaptureFactory::system(), settings,
            permissions, platform::Clock::system(), m_dir.path() + QStringLiteral("/Recordings"));

        const auto error = QCoro::waitFor(recorder.startRecording());
        QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
        QVERIFY(recorder.isRecording());
        QCOMPARE(testmic::run(QStringLiteral("pactl"), { "get-default-source" }), QString("mic"));

        testmic::speakInto(spoken);
        const double whole = spoken.size() / 16000.0;
        const double chunk = platform::AudioCapture::kBufferFrames / 16000.0;
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingDuration() > whole - chunk, 15000);
        QVERIFY(recorder.peakLevel() > -30);
        // Every sample has reached the capture by now; the last, unfinished chunk is still
        // on the audio thread and must not be lost by the stop.
        QTest::qWait(300);

        const auto samples = recorder.stopRecording();
        QVERIFY(samples);
        QVERIFY2(samples->size() == spoken.size(),
            qPrintable(QStringLiteral("%1 of %2").arg(samples->size()).arg(spoken.size())));
        QVERIFY(*samples == spoken.mid(0, samples->size()));
        QVERIFY(rmsDb(*samples) > -40);

        const auto url = recorder.saveAudioFile(*samples);
        QVERIFY(url);
        SF_INFO info {};
        SNDFILE* file = sf_open(QFile::encodeName(url->toLocalFile()).constData(), SFM_READ, &info);
        QVERIFY(file);
        QCOMPARE(info.samplerate, 16000);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        QCOMPARE(qsizetype(info.frames), samples->size());
        QList<float> readBack(samples->size());
        QCOMPARE(qsizetype(sf_readf_float(file, readBack.data(), info.frames)), samples->size());
        sf_close(file);
        QVERIFY(readBack == *samples);
    }
};

QTEST_GUILESS_MAIN(TestRecorderPulse)
#include "tst_recorder_pulse.moc"
