// Damaged variants of a generated model, each loaded (and warmed up, as at launch) in a child
// process: how many are refused with a reason, how many load, and how many abort the process.

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include "TestModelWriter.h"
#include "platform/WhisperRecognizer.h"

namespace {

// One damaged copy of the model: the label printed when it aborts, and the bytes written to disk
// for the child to load.
struct Variant
{
    QString name;
    QByteArray bytes;
};

// Reads a native-endian 32-bit value at a byte offset, with no bounds check: callers must keep at
// + 4 within the array.
qint32 i32At(const QByteArray& bytes, qint64 at)
{
    qint32 value;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}

// Takes the array by value and returns a patched copy, so every variant starts from the intact
// model.
QByteArray withI32(QByteArray bytes, qint64 at, qint32 value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
}

// Offsets of the type field and first extent of every tensor, in file order.
QList<QPair<qint64, qint64>> tensorFields(const QByteArray& model)
{
    // Skips 4 leading bytes and eleven 32-bit header fields.
    qint64 at = 4 + 11 * 4;
    // Skips two 32-bit counts plus their product in 4-byte values. For example, counts 2 and 3
    // skip 8 + 24 bytes.
    at += 8 + qint64(i32At(model, at)) * i32At(model, at + 4) * 4;
    // Vocabulary: a count, then each entry as a 4-byte length followed by that many bytes.
    const qint32 tokens = i32At(model, at);
    at += 4;
    for (qint32 t = 0; t < tokens; ++t)
        at += 4 + i32At(model, at);
    QList<QPair<qint64, qint64>> fields;
    while (at < model.size()) {
        // Each tensor record is dims, name length and type, then dims extents, the name, and the
        // data.
        const qint32 dims = i32At(model, at), nameLength = i32At(model, at + 4),
                     type = i32At(model, at + 8);
        qint64 elements = 1;
        for (qint32 d = 0; d < dims; ++d)
            elements *= i32At(model, at + 12 + 4 * d);
        // first is the type field at at + 8, and second is the first extent at at + 12.
        fields.append({ at + 8, at + 12 });
        // Data size by type: 64 elements take 256 bytes for type 0, 128 for type 1, and 64 / 32 *
        // 34 = 68 for any other type.
        const qint64 bytes = type == 0 ? elements * 4
            : type == 1                ? elements * 2
                                       : elements / 32 * 34;
        at += 12 + 4 * dims + nameLength + bytes;
    }
    return fields;
}

QList<Variant> variants(const QByteArray& model)
{
    QList<Variant> all;
    // Edge values written into integer fields: zero, sign, small, large and both limits.
    const QList<qint32> oddValues { 0, -1, 1, 2, 3, 1000, 65536, INT_MAX, INT_MIN };
    // The weight type in the header, every value ggml has had and some it never had.
    for (qint32 ftype = -1; ftype <= 40; ++ftype)
        all.append({ QString("ftype %1").arg(ftype), withI32(model, 44, ftype) });
    // Values far outside the -1..40 sweep, including both 32-bit limits.
    for (qint32 ftype : { 999, 1004, 1010, 2006, 2027, INT_MAX, INT_MIN })
        all.append({ QString("ftype %1").arg(ftype), withI32(model, 44, ftype) });
    // Every other header field.
    for (int field = 0; field < 10; ++field)
        for (qint32 value : oddValues)
            all.append({ QString("header field %1 = %2").arg(field).arg(value),
                withI32(model, 4 + 4 * field, value) });
    // Tensor types and row lengths of a bias, a convolution, a matrix and the token table.
    const auto fields = tensorFields(model);
    // Needs at least 13 tensors, because index 12 is used; the last index picks the final tensor.
    for (int index : { 0, 1, 2, 12, int(fields.size()) - 1 }) {
        for (qint32 type = -1; type <= 40; type += 1)
            all.append({ QString("tensor %1 type %2").arg(index).arg(type),
                withI32(model, fields[index].first, type) });
        for (qint32 value : oddValues)
            all.append({ QString("tensor %1 row %2").arg(index).arg(value),
                withI32(model, fields[index].second, value) });
    }
    // Cuts.
    for (qint64 size : { 0, 3, 4, 20, 48, 60, 1000, 64360, 100000 })
        all.append({ QString("cut at %1").arg(size), model.left(size) });
    // Nine cuts at whole tenths of the file size, from 1/10 to 9/10.
    for (int part = 1; part < 10; ++part)
        all.append({ QString("cut at %1/10").arg(part), model.left(model.size() * part / 10) });
    // Random byte flips in the header, vocabulary and tensor table.
    std::mt19937 random(7);
    // The fixed seed 7 makes the 40 flips the same on every run. i % 8 cycles the flipped bit
    // through all eight positions.
    for (int i = 0; i < 40; ++i) {
        QByteArray bytes = model;
        // Offsets run from 0 to the first extent of the fourth tensor, so flips stay in the
        // header, the vocabulary and the first tensor records.
        const qint64 at = std::uniform_int_distribution<qint64>(0, fields[3].second)(random);
        bytes[at] = char(bytes[at] ^ (1 << (i % 8)));
        all.append({ QString("flip at %1").arg(at), bytes });
    }
    return all;
}

enum class Outcome { refused, loaded, aborted };

Outcome run(const QString& path)
{
    // Empties stdout's buffer before forking, so the child does not inherit output still pending.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        QString error;
        const auto recognizer = platform::WhisperRecognizer::load(
            path, { false, 2, platform::readCpuCompetition, {} }, &error);
        // Exit status 1 means load returned nothing, and counts as refused.
        if (!recognizer) _exit(1);
        // Any warm-up error is ignored: a child that returns here counts as loaded.
        recognizer->warmUp(nullptr, &error);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only death by a signal counts as an abort. Every nonzero exit status counts as refused.
    if (WIFSIGNALED(status)) return Outcome::aborted;
    return WEXITSTATUS(status) == 0 ? Outcome::loaded : Outcome::refused;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString modelPath = dir.path() + "/mini.bin";
    if (const std::string error = testmodel::write(testmodel::mini(), modelPath.toStdString());
        !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    QFile source(modelPath);
    if (!source.open(QIODevice::ReadOnly)) return 1;
    const QByteArray model = source.readAll();

    int refused = 0, loaded = 0, aborted = 0;
    const auto all = variants(model);
    for (const Variant& variant : all) {
        // Every variant reuses one file, truncated before each write.
        const QString path = dir.path() + "/variant.bin";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        file.write(variant.bytes);
        file.close();
        switch (run(path)) {
        case Outcome::refused:
            ++refused;
            break;
        case Outcome::loaded:
            ++loaded;
            break;
        case Outcome::aborted:
            ++aborted;
            std::printf("ABORT %s\n", qPrintable(variant.name));
            break;
        }
    }
    std::printf("damaged variants: %lld, refused: %d, loaded: %d, aborted: %d\n",
        qlonglong(all.size()), refused, loaded, aborted);
    // The run fails if any variant aborted the process.
    return aborted == 0 ? 0 : 1;
}
