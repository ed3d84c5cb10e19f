/*
 * Tests a dictation vocabulary service that keeps words in a file-backed key-value store as a JSON
 * array. The service rewrites sound-alikes in text into their words and writes each change back to
 * the store. Each test builds a fresh store in a temporary directory and constructs the service
 * over it, so no state carries between tests. The helpers read the stored array back, supply a
 * fully valid stored entry, and list the side copies made of values that could not be decoded.
 * Where writes are counted, settleWrites runs before the spy is created and before each count, so
 * each count covers only the steps in between.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/StoreWrites.h"
#include "dictation/DictionaryService.h"
#include "platform/UserDefaults.h"

// One vocabulary entry of a test fixture: word, sound-alike ("-" for none), enabled.
struct Entry
{
    QString word;
    // The marker "-" becomes std::nullopt when the row is added; an empty string stays an empty
    // sound-alike, which the last correction rows rely on.
    QString soundsLike;
    // When false, the test toggles the entry off right after adding it.
    bool enabled = true;
};
// Registers the list type so QTest can use it as a column type and QFETCH can read it.
Q_DECLARE_METATYPE(QList<Entry>)

class TestDictionaryService : public QObject
{
    Q_OBJECT
private:
    static QJsonArray storedArray(platform::UserDefaults& store)
    {
        const auto bytes = store.data(DictionaryService::storageKey);
        // Yields an empty array both when the key is absent and when the stored JSON is not an
        // array, since QJsonDocument::array() returns an empty array for non-array documents.
        return bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
    }
    static QJsonObject validObject()
    {
        // Sets every stored field to a valid value, so a data row that changes one key shows that
        // key alone makes the value undecodable. The lower-case id is still read as the upper-case
        // QUuid in readsStoredForm.
        return QJsonObject { { "id", "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b" },
            { "word", "MacBook" }, { "soundsLike", "mackbook" }, { "category", "brand" },
            { "isEnabled", true }, { "isCorrection", true }, { "useCount", 3 } };
    }
    static QStringList corruptCopies(const QString& folder)
    {
        // The test only counts the matching names; it does not depend on the suffix.
        return QDir(folder).entryList({ "customVocabulary.corrupt-*" }, QDir::Files);
    }

private slots:
    void applyCorrections_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QList<Entry> mackbook { { "MacBook", "mackbook" } };

        QTest::newRow("empty vocabulary") << QList<Entry> {} << "a text"
                                          << "a text";
        QTest::newRow("plain entries only") << QList<Entry> { { "Quillmar", "-" } } << "quillmar"
                                            << "quillmar";
        QTest::newRow("disabled correction")
            << QList<Entry> { { "MacBook", "mackbook", false } } << "mackbook"
            << "mackbook";
        // Matching ignores case, but the replacement keeps the entry's own spelling.
        QTest::newRow("word in its own case") << mackbook << "I bought a Mackbook"
                                              << "I bought a MacBook";
        QTest::newRow("upper-case match") << mackbook << "MACKBOOK"
                                          << "MacBook";
        // A trailing letter blocks the match, so "mackbooks" stays as it is.
        QTest::newRow("whole words only") << mackbook << "mackbooks mackbookpro"
                                          << "mackbooks mackbookpro";
        // The double space does not match the single space in the sound-alike, so only the first
        // phrase is replaced.
        QTest::newRow("phrase") << QList<Entry> { { "Qube Control", "cube control" } }
                                << "open cube control now, cube  control"
                                << "open Qube Control now, cube  control";
        // The dot matches only a dot: "axb" is kept and "a.b" becomes X.
        QTest::newRow("metacharacters are literal") << QList<Entry> { { "X", "a.b" } } << "axb a.b"
                                                    << "axb X";
        // "a.m." ends in a non-word character. In "9 a.m. today" a space follows it and nothing is
        // replaced. In "a.m.x" the following x completes a word boundary, so the result is "AMx".
        QTest::newRow("trailing non-word character needs a word after")
            << QList<Entry> { { "AM", "a.m." } } << "at 9 a.m. today, a.m.x"
            << "at 9 a.m. today, AMx";
        // Entries apply one after another: "a" becomes "b" by the first entry, then "b" becomes
        // "c" by the second.
        QTest::newRow("chained in list order") << QList<Entry> { { "b", "a" }, { "c", "b" } } << "a"
                                               << "c";
        // Here b→c runs first and finds nothing in "a", and then a→b yields "b".
        QTest::newRow("other order") << QList<Entry> { { "c", "b" }, { "b", "a" } } << "a"
                                     << "b";
        // The replacement is inserted literally, so "$" and backslash sequences are not expanded
        // as captures.
        QTest::newRow("dollar kept literally")
            << QList<Entry> { { "US$5", "five dollars" } } << "it costs five dollars"
            << "it costs US$5";
        QTest::newRow("group reference kept literally") << QList<Entry> { { "$1 \\0", "x" } } << "x"
                                                        << "$1 \\0";
        QTest::newRow("backslash kept literally")
            << QList<Entry> { { "C:\\temp", "see temp" } } << "open see temp"
            << "open C:\\temp";
        // An empty sound-alike would match at every position if used as a pattern; the row expects
        // the text to stay unchanged.
        QTest::newRow("empty sound-alike never matches")
            << QList<Entry> { { "Z", "" } } << "two words"
            << "two words";
        // "é" counts as a word character, so "zoeé" has no boundary after "zoe" and stays
        // unchanged.
        QTest::newRow("non-ASCII word boundary") << QList<Entry> { { "Zoë", "zoe" } } << "zoe zoeé"
                                                 << "Zoë zoeé";
    }
    void applyCorrections()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        DictionaryService service(store);
        for (const auto& entry : entries) {
            service.addWord(entry.word,
                entry.soundsLike == "-" ? std::nullopt : std::optional(entry.soundsLike),
                WordCategory::other);
            // The newly added entry is last, so this disables exactly that row's entry.
            if (!entry.enabled) service.toggleWord(service.words().last());
        }
        QCOMPARE(service.applyCorrections(input), expected);
        // Applying corrections neither adds entries nor raises useCount.
        QCOMPARE(service.words().size(), entries.size()); // nothing added or counted
        for (const auto& word : service.words())
            QCOMPARE(word.useCount, 0);
    }

    void addWordStoresAndReloads()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        DictionaryService service(store);
        QVERIFY(!store.contains(DictionaryService::storageKey)); // nothing written at creation
        QSignalSpy changed(&service, &DictionaryService::wordsChanged);

        service.addWord("Anna", std::nullopt, WordCategory::name);
        // An empty word with an empty sound-alike is accepted and stored.
        service.addWord("", QString(""), WordCategory::technical);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!service.words()[0].isCorrection);
        QVERIFY(service.words()[1].isCorrection); // an empty sound-alike is still one
        QVERIFY(service.words()[0].isEnabled);

        const QJsonArray stored = storedArray(store);
        QCOMPARE(stored.size(), 2);
        const QJsonObject first = stored[0].toObject();
        // QJsonObject keys come back sorted. The entry without a sound-alike omits "soundsLike"
        // instead of storing null.
        QCOMPARE(first.keys(),
            (QStringList { "category", "id", "isCorrection", "isEnabled", "useCount", "word" }));
        // The stored id is written in upper case.
        QCOMPARE(first.value("id").toString(), first.value("id").toString().toUpper());
        QCOMPARE(first.value("category").toString(), QString("name"));
        QCOMPARE(stored[1].toObject().value("soundsLike").toString(), QString(""));

        DictionaryService reloaded(store);
        // A second service over the same store reads back entries equal to the ones written.
        QCOMPARE(reloaded.words(), service.words());
    }

    void readsStoredForm()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QJsonObject entry = validObject();
        // Unknown keys do not make the value undecodable.
        entry.insert("futureKey", "ignored");
        store.setData(DictionaryService::storageKey,
            QJsonDocument(QJsonArray { entry }).toJson(QJsonDocument::Compact));
        DictionaryService service(store);
        QCOMPARE(service.words().size(), 1);
        const DictionaryWord word = service.words().first();
        QCOMPARE(word.id, QUuid("6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B"));
        QCOMPARE(word.soundsLike, std::optional<QString>("mackbook"));
        QCOMPARE(word.category, WordCategory::brand);
        QCOMPARE(word.useCount, 3);
        // A loaded correction takes effect without any further call.
        QCOMPARE(service.applyCorrections("new mackbook"), QString("new MacBook"));
    }

    void undecodableValueIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        auto with = [](const char* key, const QJsonValue& value) {
            QJsonObject object = validObject();
            // An undefined value means the key is removed; any other value replaces the valid one.
            if (value.isUndefined())
                object.remove(key);
            else
                object.insert(key, value);
            return QJsonDocument(QJsonArray { object }).toJson(QJsonDocument::Compact);
        };
        // A single bad field anywhere makes the whole stored value unreadable; for example, a
        // useCount of 1.5 is rejected rather than truncated.
        QTest::newRow("not JSON") << QByteArray("not json at all");
        QTest::newRow("not an array") << QByteArray("{\"word\":\"x\"}");
        QTest::newRow("word missing") << with("word", QJsonValue::Undefined);
        QTest::newRow("useCount missing") << with("useCount", QJsonValue::Undefined);
        QTest::newRow("unknown category") << with("category", "animal");
        QTest::newRow("id not a UUID") << with("id", "42");
        QTest::newRow("flag of wrong type") << with("isEnabled", "yes");
        QTest::newRow("fractional use count") << with("useCount", 1.5);
        QTest::newRow("sound-alike of wrong type") << with("soundsLike", 7);
    }
    void undecodableValueIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        store.setData(DictionaryService::storageKey, bytes);
        QFile file(store.pathFor(DictionaryService::storageKey));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw file bytes are captured before the service runs, so the side copy can be
        // compared byte for byte.
        const QByteArray original = file.readAll();

        DictionaryService service(store);
        QVERIFY(service.words().isEmpty());
        // The store key now holds the new list, so only the side copy can still hold the old
        // value.
        service.addWord("Anna", std::nullopt, WordCategory::name); // overwrites the stored value

        QCOMPARE(storedArray(store).size(), 1);
        const QStringList copies = corruptCopies(dir.path());
        // Exactly one copy is expected for one undecodable value.
        QCOMPARE(copies.size(), 1);
        QFile copy(dir.filePath(copies.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original);
    }

    // A value of another kind under the key is no vocabulary either, and survives.
    void valueOfAnotherKindIsKeptAside()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        // A string stored under the key is also treated as undecodable.
        store.setString(DictionaryService::storageKey, "Anna");
        DictionaryService service(store);
        QVERIFY(service.words().isEmpty());
        QCOMPARE(corruptCopies(dir.path()).size(), 1);
    }

    void updateAndToggleFindById()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        DictionaryService service(store);
        service.addWord("Anna", std::nullopt, WordCategory::name);
        service.addWord("Paris", std::nullopt, WordCategory::place);
        settleWrites(store);
        // The spy is created only after settling, so the two adds are not counted.
        QSignalSpy writes(&store, &platform::UserDefaults::valueChanged);

        DictionaryWord edited = service.words()[1];
        edited.word = "Lyon";
        edited.isEnabled = false;
        edited.useCount = 9;
        service.updateWord(edited);
        QCOMPARE(service.words()[1], edited);
        settleWrites(store);
        // An update that changes three fields at once still produces one write.
        QCOMPARE(writes.count(), 1);

        // Only the id counts: the passed entry's own flag is not looked at.
        DictionaryWord stale = service.words()[0];
        stale.isEnabled = false;
        service.toggleWord(stale);
        QCOMPARE(service.words()[0].isEnabled, false);
        // With stale.isEnabled false, the first toggle still disabled the entry, and this second
        // toggle re-enables it.
        service.toggleWord(stale);
        QCOMPARE(service.words()[0].isEnabled, true);
        settleWrites(store);
        // Each toggle writes once: 1 + 2 = 3.
        QCOMPARE(writes.count(), 3);

        DictionaryWord unknown = edited;
        unknown.id = QUuid::createUuid();
        // An id not in the list changes nothing and writes nothing, so the count stays at 3.
        service.updateWord(unknown);
        service.toggleWord(unknown);
        settleWrites(store);
        QCOMPARE(writes.count(), 3);
        QCOMPARE(service.words()[1], edited);
        // The stored array still holds the earlier edit.
        QCOMPARE(storedArray(store).at(1).toObject().value("word").toString(), QString("Lyon"));
    }

    void wordsInCategory()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        DictionaryService service(store);
        service.addWord("Anna", std::nullopt, WordCategory::name);
        service.addWord("Paris", std::nullopt, WordCategory::place);
        service.addWord("Bob", std::nullopt, WordCategory::name);
        // The filter keeps insertion order, with Paris skipped between Anna and Bob.
        const auto names = service.words(WordCategory::name);
        QCOMPARE(names.size(), 2);
        QCOMPARE(names[0].word, QString("Anna"));
        QCOMPARE(names[1].word, QString("Bob"));
        QVERIFY(service.words(WordCategory::legal).isEmpty());
    }

    // A page edits the list directly; corrections follow the new list at once.
    void directEditTakesEffect()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        DictionaryService service(store);
        service.addWord("MacBook", QString("mackbook"), WordCategory::brand);
        QCOMPARE(service.applyCorrections("mackbook"), QString("MacBook"));
        QSignalSpy changed(&service, &DictionaryService::wordsChanged);

        QList<DictionaryWord> words = service.words();
        words[0].word = "Laptop";
        // Replacing the whole list emits wordsChanged once.
        service.setWords(words);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service.applyCorrections("mackbook"), QString("Laptop"));
        // An empty list removes every correction.
        service.setWords({});
        QCOMPARE(service.applyCorrections("mackbook"), QString("mackbook"));
    }
};

// Runs the tests under a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestDictionaryService)
#include "tst_dictionaryservice.moc"
