#pragma once

#include <QByteArray>
#include <QString>

#include "TestModelWriter.h"

// A generated model's bytes, for the tests that alter its header and load or run the result.
namespace modelbytes {

// Where the header keeps the weight type: after the magic and ten other fields.
constexpr qint64 kFtypeAt = 4 + 10 * 4;

// The mini model with `weights`, written into `folder`; empty when it could not be made.
QByteArray generate(const QString& folder, testmodel::WeightType weights);
// Little-endian, as the file stores it.
void setI32(QByteArray& bytes, qint64 at, qint32 value);
// Replaces the file at `path` with `bytes`; false when it could not.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace modelbytes
