#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include "GeneratedModelBytes.h"
#include "platform/WhisperModelFile.h"
#include "platform/WhisperRecognizer.h"

namespace {

// Little-endian, as the file stores it. Through at(): under the sanitizers GCC follows
// constData()'s fallback to Qt's one-byte empty array and rejects the offset into it.
qint32 i32At(const QByteArray& bytes, qint64 at)
{
    quint32 value = 0;
    for (qint64 i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return qint32(value);
}

// Where each tensor's type and first extent sit in a generated model.
struct TensorFields
{
    qint64 typeAt;
    qint64 rowLengthAt;
};
QHash<QByteArray, TensorFields> tensorFields(const QByteArray& model)
{
    static const QHash<qint32, QPair<qint64, qint64>> blocks { { 0, { 1, 4 } }, { 1, { 1, 2 } },
        { 6, { 32, 22 } }, { 8, { 32, 34 } } };
    qint64 at = 4 + 11 * 4;
    at += 8 + qint64(i32At(model, at)) * i32At(model, at + 4) * 4;
    const qint32 tokens = i32At(model, at);
    at += 4;
    for (qint32 t = 0; t < tokens; ++t)
        at += 4 + i32At(model, at);
    QHash<QByteArray, TensorFields> fields;
    while (at < model.size()) {
        const qint32 dims = i32At(model, at), nameLength = i32At(model, at + 4),
                     type = i32At(model, at + 8);
        qint64 elements = 1;
        for (qint32 d = 0; d < dims; ++d)
            elements *= i32At(model, at + 12 + 4 * d);
        const QByteArray name = model.mid(at + 12 + 4 * dims, nameLength);
        fields.insert(name, { at + 8, at + 12 });
        const auto [blockElements, blockBytes] = blocks.value(type);
        at += 12 + 4 * dims + nameLength + elements / blockElements * blockBytes;
    }
    return fields;
}

} // namespace

using namespace modelbytes;

// A damaged model file is refused with a reason before whisper.cpp or ggml sees a value they
// would assert on: ggml aborts the process on a weight type it does not know, and the loader
// aborts on types its matrix code cannot take. The model loads at start, so such an abort made
// the app unstartable until the file was deleted by hand.
class TestWhisperModelFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QByteArray m_model; // q8_0, as shipped

    QString load(const QByteArray& bytes)
    {
        const QString path = m_dir.path() + "/damaged.bin";
        if (!writeFile(path, bytes)) return QStringLiteral("the test could not write its file");
        QString error;
        const auto recognizer = platform::WhisperRecognizer::load(path, {}, &error);
        return recognizer ? QString() : error;
    }

private slots:
    void initTestCase()
    {
        m_model = generate(m_dir.path(), testmodel::WeightType::q8_0);
        QVERIFY(m_model.size() > 1000000);
    }

    // An f32 conversion loads, but the engine's convolution takes only f16 and aborts the
    // process at the first inference: the check refuses it with a reason instead.
    void allF32WeightsAreRefused()
    {
        QTemporaryDir dir;
        const QByteArray model = generate(dir.path(), testmodel::WeightType::f32);
        QVERIFY(!model.isEmpty());
        const QString error = load(model);
        QVERIFY2(error.contains("all f32, which this speech engine cannot run"), qPrintable(error));
    }

    void headerWeightTypeIsCheckedFirst_data()
    {
        QTest::addColumn<qint32>("ftype");
        QTest::addColumn<QString>("reason");
        // ggml asserts on these instead of answering "unknown".
        for (qint32 ftype : { 4, 5, 6, 20, 21, 22, 23, 27, 28, 29, 999, 1004, 2006 })
            QTest::addRow("ftype %d, unknown to ggml", ftype) << ftype << "unknown weight type";
        // ggml knows these, but whisper.cpp's loader aborts on them.
        for (qint32 ftype : { 2, 3, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 24, 25, 26 })
            QTest::addRow("ftype %d, not ours", ftype) << ftype << "unknown weight type";
        QTest::newRow("negative") << -1 << "unknown weight type";
        // Ours, but the matrices in the file are q8_0.
        QTest::newRow("f32 over q8_0 matrices") << 0 << "all f32";
        QTest::newRow("f16 over q8_0 matrices") << 1 << "has type 8, expected 1";
        QTest::newRow("q5_0 over q8_0 matrices") << 2008 << "has type 8, expected 6";
    }
    void headerWeightTypeIsCheckedFirst()
    {
        QFETCH(qint32, ftype);
        QFETCH(QString, reason);
        QByteArray bytes = m_model;
        setI32(bytes, kFtypeAt, ftype);
        const QString error = load(bytes);
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // A tensor whose type or row length disagrees with the header is refused by name.
    void tensorTypeAndShapeMatchTheHeader_data()
    {
        QTest::addColumn<QByteArray>("tensor");
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QString>("reason");
        const QByteArray matrix = "encoder.blocks.0.mlp.0.weight";
        for (qint32 type = -1; type <= 40; ++type)
            if (type != 8)
                QTest::addRow("matrix of type %d", type)
                    << matrix << "type" << type
                    << QString::fromLatin1("tensor " + matrix + " has type");
        QTest::newRow("token embedding as f16") << QByteArray("decoder.token_embedding.weight")
                                                << "type" << 1 << "has type 1, expected 8";
        QTest::newRow("convolution as q8_0")
            << QByteArray("encoder.conv1.weight") << "type" << 8 << "has type 8, expected 1";
        QTest::newRow("bias as f16") << QByteArray("decoder.blocks.1.attn.value.bias") << "type"
                                     << 1 << "has type 1, expected 0";
        QTest::newRow("positions as q8_0") << QByteArray("encoder.positional_embedding") << "type"
                                           << 8 << "has type 8, expected 0";
        QTest::newRow("row not a whole block") << matrix << "row" << 65 << "wrong shape";
        QTest::newRow("row of another layer") << matrix << "row" << 256 << "wrong shape";
        QTest::newRow("row of zero") << matrix << "row" << 0 << "damaged tensor table";
        QTest::newRow("negative row") << matrix << "row" << -64 << "damaged tensor table";
    }
    void tensorTypeAndShapeMatchTheHeader()
    {
        QFETCH(QByteArray, tensor);
        QFETCH(QString, field);
        QFETCH(qint32, value);
        QFETCH(QString, reason);
        const auto fields = tensorFields(m_model);
        QVERIFY(fields.contains(tensor));
        QByteArray bytes = m_model;
        setI32(bytes, field == "type" ? fields[tensor].typeAt : fields[tensor].rowLengthAt, value);
        const QString error = load(bytes);
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestWhisperModelFile)
#include "tst_whispermodelfile.moc"
