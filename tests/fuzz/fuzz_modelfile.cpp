#include <QBuffer>

#include "FuzzTarget.h"
#include "platform/WhisperModelFile.h"

// The model file check walks a file from the network or the disk: it must never crash or read
// past the end, whatever the bytes.
QUILLMAR_FUZZ_TARGET(modelfile)
{
    QBuffer buffer;
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly);
    platform::WhisperModelFile::check(buffer);
}
