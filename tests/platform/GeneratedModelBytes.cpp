/*
 * Builds the mini test model file with a chosen weight type and returns its bytes, which tests
 * patch with setI32 and save back with writeFile.
 */
#include "GeneratedModelBytes.h"

#include <cstring>

#include <QFile>

namespace modelbytes {

QByteArray generate(const QString& folder, testmodel::WeightType weights)
{
    testmodel::Spec spec = testmodel::mini();
    spec.weights = weights;
    const QString path = folder + "/model.bin";
    // write returns an error text; any text, or a failed read below, yields an empty array.
    if (!testmodel::write(spec, path.toStdString()).empty()) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setI32(QByteArray& bytes, qint64 at, qint32 value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace modelbytes
