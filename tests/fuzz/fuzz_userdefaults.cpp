#include <cmath>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "FuzzTarget.h"
#include "platform/UserDefaults.h"

// A value file of the store, as found on disk: every kind reads it or finds nothing, and what
// one kind reads must be written and read back the same.
QUILLMAR_FUZZ_TARGET(userdefaults)
{
    static QTemporaryDir folder;
    static platform::UserDefaults store(folder.path());
    const QString key = QStringLiteral("fuzz");
    auto place = [&] {
        QFile file(store.pathFor(key));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(input) == input.size();
    };
    if (!place()) return;
    // A long record is walked in place: what the walk finds must be what the parser reads.
    if (const auto file = store.storedFile(key); file && file->document) {
        const auto span = *file->document;
        const QJsonDocument walked
            = QJsonDocument::fromJson(file->bytes.sliced(span.begin, span.end - span.begin));
        const auto parsed = store.json(key);
        FUZZ_EXPECT(parsed
                && (parsed->isArray() ? QJsonValue(walked.array()) : QJsonValue(walked.object()))
                    == *parsed,
            "the walked value differs from the parsed one");
        if (!place()) return;
    }
    store.contains(key);
    if (const auto data = store.data(key)) {
        FUZZ_EXPECT(store.setData(key, *data), "a read value cannot be written");
        FUZZ_EXPECT(store.data(key) == data, "bytes change on a round trip");
        if (!place()) return;
    }
    if (const auto text = store.string(key)) {
        FUZZ_EXPECT(store.setString(key, *text), "a read string cannot be written");
        FUZZ_EXPECT(store.string(key) == text, "a string changes on a round trip");
        if (!place()) return;
    }
    if (const auto number = store.number(key); number && std::isfinite(*number)) {
        FUZZ_EXPECT(store.setNumber(key, *number), "a read number cannot be written");
        FUZZ_EXPECT(store.number(key) == number, "a number changes on a round trip");
        if (!place()) return;
    }
    store.boolean(key);
    store.date(key);
    // An unreadable value is copied aside at every read: keep the folder small over millions
    // of inputs.
    QDir dir(folder.path());
    for (const QString& copy : dir.entryList({ key + QStringLiteral(".corrupt-*") }, QDir::Files))
        dir.remove(copy);
}
