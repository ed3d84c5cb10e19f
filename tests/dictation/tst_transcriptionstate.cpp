/*
 * Checks that TranscriptionState equality compares the values a state carries and that the listed
 * TranscriptionError factories produce exact user-facing texts. The equality test compares states
 * of the same and different kinds, while the data-driven pair feeds each row's error and expected
 * text into one comparison of errorDescription().
 */
#include <QTest>

#include "dictation/TranscriptionError.h"
#include "dictation/TranscriptionState.h"
#include "history/TranscriptionResult.h"

// The dictation's states and the texts of its errors.
class TestTranscriptionState : public QObject
{
    Q_OBJECT
private slots:
    void equality()
    {
        TranscriptionResult a;
        a.text = "hello";
        // b is a copy of a that differs only in improvedText, so the completed comparison below
        // shows that this field takes part in equality.
        TranscriptionResult b = a;
        b.improvedText = "Hello.";
        QCOMPARE(TranscriptionState::idle(), TranscriptionState::idle());
        // The two errors differ only in their detail string, so unequal states prove the detail is
        // compared, not just the error's kind.
        QVERIFY(!(TranscriptionState::error(TranscriptionError::modelLoadFailed("a"))
            == TranscriptionState::error(TranscriptionError::modelLoadFailed("b"))));
        QCOMPARE(TranscriptionState::completed(a), TranscriptionState::completed(a));
        QVERIFY(!(TranscriptionState::completed(a) == TranscriptionState::completed(b)));
        QVERIFY(!(TranscriptionState::idle() == TranscriptionState::processing()));
    }

    void errorTexts_data()
    {
        QTest::addColumn<TranscriptionError>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("no speech") << TranscriptionError::transcriptionFailed("No speech detected")
                                   << "Transcription failed: No speech detected";
        // An empty detail still keeps the prefix with its ": ", so the text is "Failed to load
        // model: " and not the bare prefix.
        QTest::newRow("empty detail")
            << TranscriptionError::modelLoadFailed("") << "Failed to load model: ";
        QTest::newRow("capture") << TranscriptionError::audioCaptureFailed("x")
                                 << "Audio capture failed: x";
        QTest::newRow("not available")
            << TranscriptionError::microphoneNotAvailable() << "Microphone not available";
        QTest::newRow("denied")
            << TranscriptionError::microphonePermissionDenied()
            << "Microphone access denied. Please allow it in the desktop's sound settings.";
        QTest::newRow("not loaded")
            << TranscriptionError::modelNotLoaded() << "Whisper model not loaded";
        QTest::newRow("cancelled") << TranscriptionError::cancelled() << "Transcription cancelled";
        QTest::newRow("no audio") << TranscriptionError::noAudioData() << "No audio data recorded";
        QTest::newRow("too short") << TranscriptionError::audioTooShort() << "Recording too short";
        QTest::newRow("too long") << TranscriptionError::audioTooLong()
                                  << "Recording exceeded maximum length";
    }
    void errorTexts()
    {
        QFETCH(TranscriptionError, error);
        QFETCH(QString, text);
        // Errors made with a detail read as prefix plus detail, for example "Audio capture failed:
        // x"; the others must match their fixed sentence exactly.
        QCOMPARE(error.errorDescription(), text);
    }
};

QTEST_GUILESS_MAIN(TestTranscriptionState)
#include "tst_transcriptionstate.moc"
