#include "platform/WhisperModelFile.h"

#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <ggml.h>

namespace platform {
namespace {

constexpr quint32 kMagic = 0x67676d6c;

class Reader
{
public:
    explicit Reader(QFile& file)
        : m_file(file)
        , m_size(file.size())
    { }

    bool i32(qint32& value) { return bytes(&value, sizeof value); }
    bool bytes(void* out, qint64 count)
    {
        if (count < 0 || remaining() < count) return false;
        return m_file.read(static_cast<char*>(out), count) == count;
    }
    bool skip(qint64 count)
    {
        if (count < 0 || remaining() < count) return false;
        return m_file.seek(m_file.pos() + count);
    }
    qint64 remaining() const { return m_size - m_file.pos(); }

private:
    QFile& m_file;
    qint64 m_size;
};

struct HParams
{
    qint32 nVocab, nAudioCtx, nAudioState, nAudioHead, nAudioLayer, nTextCtx, nTextState, nTextHead,
        nTextLayer, nMels, ftype;
};

bool inRange(qint32 value, qint32 low, qint32 high)
{
    return value >= low && value <= high;
}

QString checkHParams(const HParams& h)
{
    if (!inRange(h.nVocab, 51864, 60000)) return QStringLiteral("unexpected vocabulary size");
    if (!inRange(h.nAudioCtx, 1, 4096) || !inRange(h.nTextCtx, 1, 4096))
        return QStringLiteral("unexpected context size");
    if (!inRange(h.nAudioState, 1, 8192) || h.nTextState != h.nAudioState)
        return QStringLiteral("unexpected state width");
    if (!inRange(h.nAudioHead, 1, 256) || !inRange(h.nTextHead, 1, 256)
        || h.nAudioState % h.nAudioHead != 0 || h.nTextState % h.nTextHead != 0)
        return QStringLiteral("unexpected head count");
    if (!inRange(h.nAudioLayer, 1, 128) || !inRange(h.nTextLayer, 1, 128))
        return QStringLiteral("unexpected layer count");
    if (h.nMels != 80 && h.nMels != 128) return QStringLiteral("unexpected mel band count");
    const qint32 ftype = h.ftype % GGML_QNT_VERSION_FACTOR;
    if (h.ftype < 0 || ggml_ftype_to_ggml_type(ggml_ftype(ftype)) == GGML_TYPE_COUNT)
        return QStringLiteral("unknown weight type");
    return {};
}

} // namespace

QString WhisperModelFile::fileNameFor(const QString& modelName)
{
    if (modelName == QLatin1String("large-v3")) return QStringLiteral("ggml-large-v3-q5_0.bin");
    return QStringLiteral("ggml-%1-q8_0.bin").arg(modelName);
}

QString WhisperModelFile::check(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    Reader in(file);
    const QString truncated = QStringLiteral("the model file is truncated");

    quint32 magic = 0;
    if (!in.bytes(&magic, sizeof magic) || magic != kMagic)
        return QStringLiteral("not a Whisper model file (bad magic)");

    HParams h {};
    for (qint32* field : { &h.nVocab, &h.nAudioCtx, &h.nAudioState, &h.nAudioHead, &h.nAudioLayer,
             &h.nTextCtx, &h.nTextState, &h.nTextHead, &h.nTextLayer, &h.nMels, &h.ftype })
        if (!in.i32(*field)) return truncated;
    if (const QString problem = checkHParams(h); !problem.isEmpty())
        return QStringLiteral("damaged model header: ") + problem;

    qint32 mels = 0, fftBins = 0;
    if (!in.i32(mels) || !in.i32(fftBins)) return truncated;
    if (mels != h.nMels || fftBins != 201) return QStringLiteral("damaged mel filters");
    if (!in.skip(qint64(mels) * fftBins * qint64(sizeof(float)))) return truncated;

    qint32 tokens = 0;
    if (!in.i32(tokens)) return truncated;
    if (!inRange(tokens, 0, h.nVocab)) return QStringLiteral("damaged vocabulary");
    for (qint32 i = 0; i < tokens; ++i) {
        quint32 length = 0;
        if (!in.bytes(&length, sizeof length)) return truncated;
        if (length > 1024) return QStringLiteral("damaged vocabulary");
        if (!in.skip(length)) return truncated;
    }

    QSet<QByteArray> names;
    while (in.remaining() > 0) {
        qint32 dims = 0, nameLength = 0, type = 0;
        if (!in.i32(dims) || !in.i32(nameLength) || !in.i32(type)) return truncated;
        if (!inRange(dims, 1, 4) || !inRange(nameLength, 1, 255)
            || !inRange(type, 0, GGML_TYPE_COUNT - 1))
            return QStringLiteral("damaged tensor table");
        const auto ggmlType = ggml_type(type);
        const qint64 block = ggml_blck_size(ggmlType);
        if (block <= 0 || ggml_type_size(ggmlType) == 0)
            return QStringLiteral("damaged tensor table");
        qint64 rows = 1;
        qint32 rowLength = 0;
        for (qint32 d = 0; d < dims; ++d) {
            qint32 extent = 0;
            if (!in.i32(extent)) return truncated;
            if (!inRange(extent, 1, 1 << 24)) return QStringLiteral("damaged tensor table");
            if (d == 0)
                rowLength = extent;
            else
                rows *= extent;
            if (rows > in.remaining()) return truncated;
        }
        if (rowLength % block != 0) return QStringLiteral("damaged tensor table");
        QByteArray name(nameLength, Qt::Uninitialized);
        if (!in.bytes(name.data(), nameLength)) return truncated;
        if (names.contains(name))
            return QStringLiteral("tensor %1 appears twice").arg(QString::fromLatin1(name));
        names.insert(name);
        if (!in.skip(qint64(ggml_row_size(ggmlType, rowLength)) * rows)) return truncated;
    }
    const qint64 expected = 11 + 15 * qint64(h.nAudioLayer) + 24 * qint64(h.nTextLayer);
    if (names.size() != expected)
        return QStringLiteral("the model file has %1 of its %2 tensors")
            .arg(names.size())
            .arg(expected);
    return {};
}

} // namespace platform
