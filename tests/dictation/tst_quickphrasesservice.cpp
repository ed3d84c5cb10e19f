/*
 * Tests QuickPhrasesService over a real UserDefaults in a temporary directory. It covers built-ins
 * installed on first start and on an empty or undecodable stored list, the JSON stored form,
 * whole-word expansion, and the add, toggle, update and sample-loading edits. Helpers read back
 * the raw stored array and list triggers in order, so checks see both the in-memory list and what
 * was written. Each test builds its own store, and a second service on the same store reloads what
 * the first one saved.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/StoreWrites.h"
#include "dictation/QuickPhrasesService.h"
#include "platform/UserDefaults.h"

using Shortcuts = QList<QPair<QString, QString>>; // trigger, replacement

class TestQuickPhrasesService : public QObject
{
    Q_OBJECT
private:
    // Reads the stored bytes straight from the store. A missing key, or bytes that do not parse as
    // a JSON array, give an empty array.
    static QJsonArray storedArray(platform::UserDefaults& store)
    {
        const auto bytes = store.data(QuickPhrasesService::storageKey);
        return bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
    }
    static QStringList triggers(const QList<QuickPhrase>& phrases)
    {
        QStringList list;
        for (const auto& phrase : phrases)
            list << phrase.trigger;
        return list;
    }
    // The ten built-in triggers in the order the service lists them. Tests index into this order,
    // for example 4 is fyi and 9 is wfh.
    static const QStringList& builtInTriggers()
    {
        static const QStringList list { "ty", "np", "lmk", "imo", "fyi", "asap", "eod", "eow",
            "ooo", "wfh" };
        return list;
    }

private slots:
    void firstStartInstallsBuiltIns()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QuickPhrasesService service(store);
        QCOMPARE(triggers(service.phrases()), builtInTriggers());
        const QuickPhrase fyi = service.phrases()[4];
        QCOMPARE(fyi.replacement, QString("For your information"));
        QCOMPARE(fyi.category, std::optional<QString>("Common"));
        QCOMPARE(service.phrases()[9].replacement, QString("Working from home"));
        QCOMPARE(service.phrases()[9].category, std::optional<QString>("Business"));
        for (const auto& phrase : service.phrases()) {
            QVERIFY(phrase.isEnabled);
            QCOMPARE(phrase.useCount, 0);
        }
        // Stored at once, in the stored form.
        const QJsonArray stored = storedArray(store);
        QCOMPARE(stored.size(), 10);
        // QJsonObject returns its keys sorted, so this checks the exact set of six stored keys,
        // with category present for built-ins.
        QCOMPARE(stored[0].toObject().keys(),
            (QStringList { "category", "id", "isEnabled", "replacement", "trigger", "useCount" }));

        // A later start with a list writes nothing and keeps it as it is.
        settleWrites(store);
        // Pending writes from the first start are settled before the spy attaches, so it counts
        // only what the second service writes.
        QSignalSpy writes(&store, &platform::UserDefaults::valueChanged);
        QuickPhrasesService second(store);
        settleWrites(store);
        QCOMPARE(writes.count(), 0);
        QCOMPARE(second.phrases(), service.phrases());
    }

    void emptyListBringsBuiltInsBack()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        {
            // This service is destroyed at the end of the block, before the second one is built on
            // the same store.
            QuickPhrasesService service(store);
            // Saving an empty list stores an empty array, and the next start treats that like no
            // list and installs the built-ins again.
            service.setPhrases({});
            service.save();
        }
        QCOMPARE(storedArray(store).size(), 0);
        QuickPhrasesService service(store);
        QCOMPARE(triggers(service.phrases()), builtInTriggers());
        QCOMPARE(storedArray(store).size(), 10);
    }

    void undecodableValueIsKeptAsideThenReplaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("{{{");
        // Valid JSON that lacks a required field.
        QTest::newRow("replacement missing")
            << QByteArray(R"([{"id":"6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B","trigger":"x",)"
                          R"("isEnabled":true,"useCount":0}])");
        // category holds a number where a string is expected.
        QTest::newRow("category of wrong type")
            << QByteArray(R"([{"id":"6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B","trigger":"x",)"
                          R"("replacement":"y","isEnabled":true,"useCount":0,"category":1}])");
    }
    void undecodableValueIsKeptAsideThenReplaced()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        store.setData(QuickPhrasesService::storageKey, bytes);
        // The original is read from the file on disk rather than taken from the bytes handed to
        // setData, because the side copy is compared with the file as written.
        QFile file(store.pathFor(QuickPhrasesService::storageKey));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();

        QuickPhrasesService service(store);
        QCOMPARE(triggers(service.phrases()), builtInTriggers());
        QCOMPARE(storedArray(store).size(), 10);
        // Exactly one side copy matching quickPhrases.corrupt-* must exist and hold the original
        // file bytes, while the key itself now holds the ten built-ins.
        const QStringList copies
            = QDir(dir.path()).entryList({ "quickPhrases.corrupt-*" }, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QFile copy(dir.filePath(copies.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original);
    }

    void readsStoredForm()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        // This input has a lowercase id, an unknown extra key and no category. The id still equals
        // the uppercase QUuid, the extra key is ignored and category stays empty.
        store.setData(QuickPhrasesService::storageKey,
            R"([{"id":"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b","trigger":"sig",)"
            R"("replacement":"Best,\nAnna","isEnabled":false,"useCount":4,"extra":1}])");
        QuickPhrasesService service(store);
        QCOMPARE(service.phrases().size(), 1);
        const QuickPhrase phrase = service.phrases().first();
        QCOMPARE(phrase.id, QUuid("6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B"));
        QCOMPARE(phrase.replacement, QString("Best,\nAnna"));
        QVERIFY(!phrase.isEnabled);
        QVERIFY(!phrase.category);
        QCOMPARE(phrase.useCount, 4);
    }

    void expandBuiltIns_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two shortcuts") << "fyi, lmk"
                                       << "For your information, Let me know";
        // Matching ignores case, while the replacement is inserted exactly as stored.
        QTest::newRow("replacement keeps its case") << "FYI"
                                                    << "For your information";
        // Letters such as ty or np inside longer words are left alone; only whole words expand.
        QTest::newRow("not inside words") << "pretty type twenty input"
                                          << "pretty type twenty input";
        QTest::newRow("every built-in")
            << "ty np lmk imo fyi asap eod eow ooo wfh"
            << "Thank you No problem Let me know In my opinion For your information As soon as "
               "possible End of day End of week Out of office Working from home";
    }
    void expandBuiltIns()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QuickPhrasesService service(store);
        QCOMPARE(service.expand(input), expected);
    }

    void expandOwnShortcuts_data()
    {
        QTest::addColumn<Shortcuts>("shortcuts");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // A two-word trigger matches only with a single space between its words, so the
        // double-spaced form stays as it is.
        QTest::newRow("phrase trigger") << Shortcuts { { "my email", "anna@example.com" } }
                                        << "send it to my email or my  email"
                                        << "send it to anna@example.com or my  email";
        // $ and backslash in a replacement are inserted literally, not read as capture references.
        QTest::newRow("dollar and backslash literal")
            << Shortcuts { { "pp", "$1 costs US$5 in C:\\temp \\1" } } << "pp"
            << "$1 costs US$5 in C:\\temp \\1";
        // Shortcuts run in list order, each on the output of those before it: aa becomes bb, then
        // bb becomes cc.
        QTest::newRow("chained in list order")
            << Shortcuts { { "aa", "bb" }, { "bb", "cc" } } << "aa"
            << "cc";
        // With the order reversed, the bb rule runs first and finds nothing, so aa ends as bb.
        QTest::newRow("other order") << Shortcuts { { "bb", "cc" }, { "aa", "bb" } } << "aa"
                                     << "bb";
        // The dot in a trigger matches only a dot, so cxd is untouched.
        QTest::newRow("metacharacters literal") << Shortcuts { { "c.d", "X" } } << "cxd c.d"
                                                << "cxd X";
        QTest::newRow("empty trigger changes nothing") << Shortcuts { { "", "X" } } << "a b"
                                                       << "a b";
        QTest::newRow("multi-line replacement") << Shortcuts { { "sig", "Best,\nAnna" } } << "sig"
                                                << "Best,\nAnna";
    }
    void expandOwnShortcuts()
    {
        QFETCH(Shortcuts, shortcuts);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QuickPhrasesService service(store);
        // Clearing the built-ins first leaves only this row's shortcuts in effect.
        service.setPhrases({});
        for (const auto& [trigger, replacement] : shortcuts)
            service.addPhrase(trigger, replacement, std::nullopt);
        QCOMPARE(service.expand(input), expected);
    }

    void addUpdateToggle()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QuickPhrasesService service(store);
        // The spy is attached after construction, so installing the built-ins is not counted as a
        // change.
        QSignalSpy changed(&service, &QuickPhrasesService::phrasesChanged);
        settleWrites(store);
        QSignalSpy writes(&store, &platform::UserDefaults::valueChanged);

        service.addPhrase(" brb ", "", std::nullopt); // taken as given: the page validates
        QCOMPARE(service.phrases().size(), 11);
        const QuickPhrase added = service.phrases().last();
        QCOMPARE(added.trigger, QString(" brb "));
        QVERIFY(!added.category);
        QVERIFY(added.isEnabled);
        // A phrase added without a category is stored with no category key at all.
        QVERIFY(!storedArray(store).last().toObject().contains("category"));

        // A disabled shortcut leaves its trigger; only the id is looked at.
        QuickPhrase ty = service.phrases()[0];
        service.togglePhrase(ty);
        QCOMPARE(service.expand("ty"), QString("ty"));
        // Toggling twice restores expansion: the first call disables the stored phrase and the
        // second enables it again, even though the local copy never changes.
        service.togglePhrase(ty);
        QCOMPARE(service.expand("ty"), QString("Thank you"));

        ty.replacement = "Thanks";
        service.updatePhrase(ty);
        QCOMPARE(service.expand("ty"), QString("Thanks"));
        settleWrites(store);
        // Four writes and four change signals, one each for the add, the two toggles and the
        // update.
        QCOMPARE(writes.count(), 4);
        QCOMPARE(changed.count(), 4);

        QuickPhrase unknown = ty;
        unknown.id = QUuid::createUuid();
        unknown.replacement = "Nope";
        // A phrase whose id is not in the list is ignored by both update and toggle, so there is
        // no write and ty still expands to Thanks.
        service.updatePhrase(unknown);
        service.togglePhrase(unknown);
        settleWrites(store);
        QCOMPARE(writes.count(), 4);
        QCOMPARE(service.expand("ty"), QString("Thanks"));

        // A fresh service on the same store reads back exactly the edited list, including the
        // untrimmed brb trigger and the new ty replacement.
        QuickPhrasesService reloaded(store);
        QCOMPARE(reloaded.phrases(), service.phrases());
    }

    void loadSamplesReplacesTheList()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QuickPhrasesService service(store);
        service.addPhrase("brb", "be right back", QString("Chat"));
        const QUuid firstId = service.phrases()[0].id;
        // loadSamples drops the whole list, including the added brb, and installs the ten
        // built-ins with newly made ids, stored at once.
        service.loadSamples();
        QCOMPARE(triggers(service.phrases()), builtInTriggers());
        QVERIFY(service.phrases()[0].id != firstId); // new identities
        QCOMPARE(storedArray(store).size(), 10);
    }
};

QTEST_GUILESS_MAIN(TestQuickPhrasesService)
#include "tst_quickphrasesservice.moc"
