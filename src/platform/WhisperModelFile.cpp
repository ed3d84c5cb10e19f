#include "platform/WhisperModelFile.h"

#include <array>
#include <optional>

#include <QFile>
#include <QHash>
#include <QSet>

namespace platform {
namespace {

constexpr quint32 kMagic = 0x67676d6c;
// The quantization version is stored in the thousands of the header's weight type.
constexpr qint32 kQuantVersionFactor = 1000;
constexpr qint32 kAllF32 = 0;

class Reader
{
public:
    explicit Reader(QIODevice& file)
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
        // The vocabulary is tens of thousands of short words: read through the file's buffer
        // rather than a system call per word.
        if (count <= qint64(m_scratch.size())) return bytes(m_scratch.data(), count);
        return m_file.seek(m_file.pos() + count);
    }
    qint64 remaining() const { return m_size - m_file.pos(); }

private:
    QIODevice& m_file;
    qint64 m_size;
    std::array<char, 256> m_scratch {};
};

struct HParams
{
    qint32 nVocab, nAudioCtx, nAudioState, nAudioHead, nAudioLayer, nTextCtx, nTextState, nTextHead,
        nTextLayer, nMels, ftype;
};

// A tensor element type as the file stores it: ggml's number, and its block layout. Only the
// types of the files we ship (q8_0, and q5_0 for large-v3) and of plain f16/f32 conversions are
// known here: this ggml asserts on type numbers it does not know, and the loader aborts on
// types its matrix code cannot take, so anything else is refused before ggml sees it.
struct TensorType
{
    qint32 ggmlType;
    qint64 blockElements;
    qint64 blockBytes;
};
constexpr TensorType kF32 { 0, 1, 4 };
constexpr TensorType kF16 { 1, 1, 2 };
constexpr TensorType kQ5_0 { 6, 32, 22 };
constexpr TensorType kQ8_0 { 8, 32, 34 };

// The header's weight type says which type the matrices have; the convolutions stay f16
// unless the whole file is f32, and biases, norms and positions are always f32.
struct WeightTypes
{
    TensorType matrix;
    TensorType convolution;
};
std::optional<WeightTypes> weightTypesFor(qint32 ftype)
{
    switch (ftype) {
    case 0:
        return WeightTypes { kF32, kF32 };
    case 1:
        return WeightTypes { kF16, kF16 };
    case 7:
        return WeightTypes { kQ8_0, kF16 };
    case 8:
        return WeightTypes { kQ5_0, kF16 };
    default:
        return std::nullopt;
    }
}

struct Expected
{
    TensorType type;
    std::array<qint64, 4> shape;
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
    if (h.ftype < 0 || !weightTypesFor(h.ftype % kQuantVersionFactor))
        return QStringLiteral("unknown weight type");
    return {};
}

// Every tensor whisper.cpp's loader creates for these dimensions, with the type and shape it
// gives it; the loader reads each file tensor into its namesake.
QHash<QByteArray, Expected> expectedTensors(const HParams& h, const WeightTypes& types)
{
    QHash<QByteArray, Expected> all;
    const qint64 s = h.nAudioState;
    auto add = [&all](const QByteArray& name, TensorType type, qint64 ne0, qint64 ne1 = 1,
                   qint64 ne2 = 1) {
        all.insert(name, Expected { type, { ne0, ne1, ne2, 1 } });
    };
    auto linear = [&](const QByteArray& name, qint64 in, qint64 out, bool bias = true) {
        add(name + ".weight", types.matrix, in, out);
        if (bias) add(name + ".bias", kF32, out);
    };
    auto norm = [&](const QByteArray& name, qint64 width) {
        add(name + ".weight", kF32, width);
        add(name + ".bias", kF32, width);
    };
    auto attention = [&](const QByteArray& name, qint64 width) {
        linear(name + ".query", width, width);
        linear(name + ".key", width, width, false);
        linear(name + ".value", width, width);
        linear(name + ".out", width, width);
    };

    add("encoder.positional_embedding", kF32, s, h.nAudioCtx);
    add("encoder.conv1.weight", types.convolution, 3, h.nMels, s);
    add("encoder.conv1.bias", kF32, 1, s);
    add("encoder.conv2.weight", types.convolution, 3, s, s);
    add("encoder.conv2.bias", kF32, 1, s);
    norm("encoder.ln_post", s);
    for (qint32 i = 0; i < h.nAudioLayer; ++i) {
        const QByteArray block = "encoder.blocks." + QByteArray::number(i);
        norm(block + ".mlp_ln", s);
        linear(block + ".mlp.0", s, 4 * s);
        linear(block + ".mlp.2", 4 * s, s);
        norm(block + ".attn_ln", s);
        attention(block + ".attn", s);
    }

    const qint64 t = h.nTextState;
    add("decoder.positional_embedding", kF32, t, h.nTextCtx);
    add("decoder.token_embedding.weight", types.matrix, t, h.nVocab);
    norm("decoder.ln", t);
    for (qint32 i = 0; i < h.nTextLayer; ++i) {
        const QByteArray block = "decoder.blocks." + QByteArray::number(i);
        norm(block + ".mlp_ln", t);
        linear(block + ".mlp.0", t, 4 * t);
        linear(block + ".mlp.2", 4 * t, t);
        norm(block + ".attn_ln", t);
        attention(block + ".attn", t);
        norm(block + ".cross_attn_ln", t);
        attention(block + ".cross_attn", t);
    }
    return all;
}

QString tensorProblem(const QByteArray& name, const QString& what)
{
    return QStringLiteral("tensor %1 %2").arg(QString::fromLatin1(name.toPercentEncoding()), what);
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
    return check(file);
}

QString WhisperModelFile::check(QIODevice& device)
{
    Reader in(device);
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
    // A valid conversion, but its convolutions would be f32 too, and the engine's convolution
    // takes only f16: it aborts the process at the first inference.
    if (h.ftype % kQuantVersionFactor == kAllF32)
        return QStringLiteral("its weights are all f32, which this speech engine cannot run");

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

    const auto expected = expectedTensors(h, *weightTypesFor(h.ftype % kQuantVersionFactor));
    QSet<QByteArray> seen;
    while (in.remaining() > 0) {
        qint32 dims = 0, nameLength = 0, type = 0;
        if (!in.i32(dims) || !in.i32(nameLength) || !in.i32(type)) return truncated;
        if (!inRange(dims, 1, 4) || !inRange(nameLength, 1, 255))
            return QStringLiteral("damaged tensor table");
        std::array<qint64, 4> shape { 1, 1, 1, 1 };
        for (qint32 d = 0; d < dims; ++d) {
            qint32 extent = 0;
            if (!in.i32(extent)) return truncated;
            if (!inRange(extent, 1, 1 << 24)) return QStringLiteral("damaged tensor table");
            shape[d] = extent;
        }
        QByteArray name(nameLength, Qt::Uninitialized);
        if (!in.bytes(name.data(), nameLength)) return truncated;
        const auto wanted = expected.constFind(name);
        if (wanted == expected.cend()) return tensorProblem(name, QStringLiteral("is unknown"));
        if (seen.contains(name)) return tensorProblem(name, QStringLiteral("appears twice"));
        seen.insert(name);
        if (type != wanted->type.ggmlType)
            return tensorProblem(name,
                QStringLiteral("has type %1, expected %2").arg(type).arg(wanted->type.ggmlType));
        if (shape != wanted->shape) return tensorProblem(name, QStringLiteral("has a wrong shape"));
        // The shape is bounded by the header's limits, so this cannot overflow.
        const qint64 elements = shape[0] * shape[1] * shape[2];
        if (shape[0] % wanted->type.blockElements != 0)
            return tensorProblem(name, QStringLiteral("has rows that do not fill whole blocks"));
        if (!in.skip(elements / wanted->type.blockElements * wanted->type.blockBytes))
            return truncated;
    }
    if (seen.size() != expected.size())
        return QStringLiteral("the model file has %1 of its %2 tensors")
            .arg(seen.size())
            .arg(expected.size());
    return {};
}

} // namespace platform
