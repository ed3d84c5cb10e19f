#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "GeneratedModelBytes.h"
#include "platform/WhisperModelFile.h"
#include "platform/WhisperRecognizer.h"

namespace {

constexpr qint64 kAudioHeadAt = 4 + 3 * 4;
constexpr qint64 kTextHeadAt = 4 + 7 * 4;

// Which table this test runs: "types" (weight types and their quantization versions),
// "audio" or "text" (the head counts).
bool runs(const char* table)
{
    return qstrcmp(QUILLMAR_MODELRUN_TABLE, table) == 0;
}

} // namespace

using namespace modelbytes;

// What the model file's check lets through, the engine runs: each accepted file is loaded and
// given the app's warm-up. A table of engine runs, apart from the check's own table.
class TestWhisperModelRun : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QByteArray m_model; // q8_0, as shipped

    QString bytesFile(const QByteArray& bytes)
    {
        const QString path = m_dir.path() + "/checked.bin";
        return writeFile(path, bytes) ? path : QString();
    }

    // Loads and runs one short inference, as the app's warm-up does. On one thread: what the
    // engine refuses or aborts on does not depend on the thread count, and a team of threads
    // on a busy machine waits at every barrier for its slowest member.
    QString run(const QByteArray& bytes)
    {
        const QString path = bytesFile(bytes);
        QString error;
        platform::WhisperRecognizer::LoadOptions oneThread;
        oneThread.threads = 1;
        const auto recognizer = platform::WhisperRecognizer::load(path, oneThread, &error);
        if (!recognizer) return error;
        if (!recognizer->warmUp(nullptr, &error)) return QStringLiteral("warm-up: ") + error;
        return {};
    }

private slots:
    void initTestCase()
    {
        m_model = generate(m_dir.path(), testmodel::WeightType::q8_0);
        QVERIFY(m_model.size() > 1000000);
    }

    // The shipped files are q8_0 (large-v3: q5_0); f16 is a plain conversion. Each is run, not
    // only loaded: the engine checks what it can compute only when it computes.
    void everySupportedWeightTypeRuns_data()
    {
        QTest::addColumn<int>("weights");
        QTest::newRow("f16") << int(testmodel::WeightType::f16);
        QTest::newRow("q8_0") << int(testmodel::WeightType::q8_0);
        QTest::newRow("q5_0") << int(testmodel::WeightType::q5_0);
    }
    void everySupportedWeightTypeRuns()
    {
        if (!runs("types")) QSKIP("run by tst_whispermodelrun_types");
        QFETCH(int, weights);
        QTemporaryDir dir;
        const QByteArray model = generate(dir.path(), testmodel::WeightType(weights));
        QVERIFY(!model.isEmpty());
        const QString error = run(model);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The header values the check accepts without a tensor to compare them with: every head
    // count that divides the width, and the quantization version in the weight type's
    // thousands. The engine runs each of them.
    void headerValuesTheCheckAcceptsRun_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<qint32>("value");
        for (const qint32 heads : { 1, 2, 4, 8, 16, 32, 64 }) {
            if (runs("audio")) QTest::addRow("audio heads %d", heads) << kAudioHeadAt << heads;
            if (runs("text")) QTest::addRow("text heads %d", heads) << kTextHeadAt << heads;
        }
        if (runs("types"))
            for (const qint32 ftype : { 7, 1007, 2007, 3007 })
                QTest::addRow("weight type %d", ftype) << kFtypeAt << ftype;
    }
    void headerValuesTheCheckAcceptsRun()
    {
        QFETCH(qint64, at);
        QFETCH(qint32, value);
        QByteArray bytes = m_model;
        setI32(bytes, at, value);
        QVERIFY(platform::WhisperModelFile::check(bytesFile(bytes)).isEmpty());
        const QString error = run(bytes);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestWhisperModelRun)
#include "tst_whispermodelrun.moc"
