#include <cstdio>

#include <QDirIterator>
#include <QMetaProperty>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "support/MemorySecretStore.h"
#include "support/StoreWrites.h"

// Every setting by name, as another process reads it back.
QJsonObject dumpSettings(const UserSettings& settings)
{
    QJsonObject values;
    const QMetaObject* meta = settings.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.read(&settings);
        QString text;
        if (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::Double)
            text = value.toString();
        else if (value.metaType() == QMetaType::fromType<std::optional<QString>>())
            text = value.value<std::optional<QString>>().value_or(QStringLiteral("<none>"));
        else if (value.metaType() == QMetaType::fromType<WhisperModelVariant>())
            text = rawValue(value.value<WhisperModelVariant>());
        else if (value.metaType() == QMetaType::fromType<RecordingMode>())
            text = rawValue(value.value<RecordingMode>());
        else if (value.metaType() == QMetaType::fromType<RecordingWindowStyle>())
            text = rawValue(value.value<RecordingWindowStyle>());
        else if (value.metaType() == QMetaType::fromType<TranscriptionLanguage>())
            text = rawValue(value.value<TranscriptionLanguage>());
        else if (value.metaType() == QMetaType::fromType<WritingStyle>())
            text = rawValue(value.value<WritingStyle>());
        else if (value.metaType() == QMetaType::fromType<AIProvider>())
            text = rawValue(value.value<AIProvider>());
        else if (value.metaType() == QMetaType::fromType<OllamaModel>())
            text = rawValue(value.value<OllamaModel>());
        else
            text = QStringLiteral("<unknown type>");
        values.insert(QString::fromLatin1(property.name()), text);
    }
    values.remove("claudeAPIKey");
    values.insert("claudeAPIKey", "<secret store>");
    return values;
}

class TestUserSettings : public QObject
{
    Q_OBJECT
private:
    static QJsonObject storedRecord(platform::UserDefaults& store)
    {
        const auto bytes = store.data(UserSettings::storageKey);
        return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    }
    static QJsonObject defaultRecord()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        settings.save();
        return storedRecord(store);
    }

private slots:
    void firstStartKeepsDefaultsAndWritesNothing()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        QCOMPARE(settings.selectedModel(), WhisperModelVariant::base);
        QCOMPARE(settings.recordingMode(), RecordingMode::toggle);
        QCOMPARE(settings.recordingWindowStyle(), RecordingWindowStyle::mini);
        QCOMPARE(settings.silenceThreshold(), -40.0);
        QCOMPARE(settings.maxRecordingDuration(), 300.0);
        QCOMPARE(settings.soundEffectsVolume(), 0.7);
        QCOMPARE(settings.transcriptionLanguage(), TranscriptionLanguage::english);
        QCOMPARE(settings.writingStyle(), WritingStyle::clean);
        QCOMPARE(settings.ollamaModel(), OllamaModel::qwen25_3b);
        QCOMPARE(settings.aiProvider(), AIProvider::ollama);
        QVERIFY(!settings.selectedInputDeviceID());
        QVERIFY(!settings.claudeAPIKey());
        QVERIFY(!store.contains(UserSettings::storageKey));
    }

    void defaultRecordHasThirtyThreeMembers()
    {
        const QJsonObject record = defaultRecord();
        QCOMPARE(record.size(), 33);
        QVERIFY(record.contains("removeFillersWords"));
        QCOMPARE(record.value("selectedModel").toString(), QString("base"));
        QCOMPARE(record.value("recordingMode").toString(), QString("Toggle"));
        QCOMPARE(record.value("aiProvider").toString(), QString("Ollama (Local)"));
        QCOMPARE(record.value("ollamaModel").toString(), QString("qwen2.5:3b"));
        QVERIFY(!record.contains("selectedInputDeviceID"));
        QVERIFY(!record.contains("claudeAPIKey"));
    }

    // Every setting changed away from its default survives a new instance on the same store.
    void allSettingsRoundTrip()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        {
            platform::UserDefaults store(dir.path());
            UserSettings s(store, secrets);
            s.setSelectedModel(WhisperModelVariant::largev3Turbo);
            s.setAutoDownloadModel(false);
            s.setRecordingMode(RecordingMode::voiceActivated);
            s.setRecordingWindowStyle(RecordingWindowStyle::none);
            s.setSilenceDetection(true);
            s.setSilenceThreshold(-35.5);
            s.setSilenceDuration(1.25);
            s.setMinRecordingDuration(0.75);
            s.setMaxRecordingDuration(120);
            s.setAutoPasteEnabled(false);
            s.setAutoCopyToClipboard(false);
            s.setAddTrailingSpace(false);
            s.setPlayCompletionSound(false);
            s.setEnableSoundEffects(false);
            s.setSoundEffectsVolume(0.3);
            s.setAutoIncreaseMicVolume(true);
            s.setTranscriptionLanguage(TranscriptionLanguage::autoDetect);
            s.setTranslateToEnglish(true);
            s.setShowFloatingWindow(false);
            s.setShowProcessingStats(true);
            s.setUseGPUAcceleration(false);
            s.setStreamingTranscription(true);
            s.setLaunchAtLogin(true);
            s.setShowInDock(false);
            s.setSelectedInputDeviceID(QString("alsa_input.usb-mic"));
            s.setWritingStyle(WritingStyle::veryCasual);
            s.setAutoPunctuation(false);
            s.setAutoCapitalization(false);
            s.setRemoveFillersWords(false);
            s.setEnableGrammarCorrection(true);
            s.setCapitalizeSentences(false);
            s.setEnableAITextImprovement(true);
            s.setAiProvider(AIProvider::claude);
            s.setOllamaModel(OllamaModel::gemma2b);
            s.setClaudeAPIKey(QString("sk-test-123"));
            QTest::qWait(0);
        }
        platform::UserDefaults store(dir.path());
        UserSettings s(store, secrets);
        QTRY_VERIFY(s.secretsLoaded());
        QCOMPARE(s.selectedModel(), WhisperModelVariant::largev3Turbo);
        QCOMPARE(s.autoDownloadModel(), false);
        QCOMPARE(s.recordingMode(), RecordingMode::voiceActivated);
        QCOMPARE(s.recordingWindowStyle(), RecordingWindowStyle::none);
        QCOMPARE(s.silenceDetection(), true);
        QCOMPARE(s.silenceThreshold(), -35.5);
        QCOMPARE(s.silenceDuration(), 1.25);
        QCOMPARE(s.minRecordingDuration(), 0.75);
        QCOMPARE(s.maxRecordingDuration(), 120.0);
        QCOMPARE(s.autoPasteEnabled(), false);
        QCOMPARE(s.autoCopyToClipboard(), false);
        QCOMPARE(s.addTrailingSpace(), false);
        QCOMPARE(s.playCompletionSound(), false);
        QCOMPARE(s.enableSoundEffects(), false);
        QCOMPARE(s.soundEffectsVolume(), 0.3);
        QCOMPARE(s.autoIncreaseMicVolume(), true);
        QCOMPARE(s.transcriptionLanguage(), TranscriptionLanguage::autoDetect);
        QCOMPARE(s.translateToEnglish(), true);
        QCOMPARE(s.showFloatingWindow(), false);
        QCOMPARE(s.showProcessingStats(), true);
        QCOMPARE(s.useGPUAcceleration(), false);
        QCOMPARE(s.streamingTranscription(), true);
        QCOMPARE(s.launchAtLogin(), true);
        QCOMPARE(s.showInDock(), false);
        QCOMPARE(s.selectedInputDeviceID(), std::optional<QString>("alsa_input.usb-mic"));
        QCOMPARE(s.writingStyle(), WritingStyle::veryCasual);
        QCOMPARE(s.autoPunctuation(), false);
        QCOMPARE(s.autoCapitalization(), false);
        QCOMPARE(s.removeFillersWords(), false);
        QCOMPARE(s.enableGrammarCorrection(), true);
        QCOMPARE(s.capitalizeSentences(), false);
        QCOMPARE(s.enableAITextImprovement(), true);
        QCOMPARE(s.aiProvider(), AIProvider::claude);
        QCOMPARE(s.ollamaModel(), OllamaModel::gemma2b);
        QCOMPARE(s.claudeAPIKey(), std::optional<QString>("sk-test-123"));
    }

    // The same record read by another process: every setting but the key (which lives in the
    // secret store, tested against the real one elsewhere) comes back.
    void allSettingsRoundTripInANewProcess()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        UserSettings s(store, secrets);
        s.setSelectedModel(WhisperModelVariant::smallEn);
        s.setRecordingMode(RecordingMode::pushToTalk);
        s.setRecordingWindowStyle(RecordingWindowStyle::classic);
        s.setSilenceThreshold(-33.25);
        s.setTranscriptionLanguage(TranscriptionLanguage::japanese);
        s.setSelectedInputDeviceID(QString("alsa_input.usb-mic"));
        s.setWritingStyle(WritingStyle::technical);
        s.setEnableAITextImprovement(true);
        s.setOllamaModel(OllamaModel::phi3);
        s.setShowInDock(false);
        // The record is written on the store's thread; another process reads the file.
        store.waitForWrites();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { "--dump-settings", dir.path() });
        // A hang guard: a new process of this program starts in seconds beside other work.
        QVERIFY2(child.waitForFinished(60000), "the child did not finish");
        QCOMPARE(child.exitCode(), 0);
        const QJsonObject dumped = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
        const QJsonObject expected = dumpSettings(s);
        QCOMPARE(dumped.size(), 35);
        QVERIFY(!QJsonDocument(dumped).toJson().contains("unknown type"));
        QCOMPARE(dumped.value("selectedInputDeviceID").toString(), QString("alsa_input.usb-mic"));
        QCOMPARE(dumped, expected);
    }

    void apiKeyNeverReachesAFile()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        UserSettings settings(store, secrets);
        settings.setClaudeAPIKey(QString("sk-ant-very-secret"));
        settings.setRecordingMode(RecordingMode::pushToTalk);
        QTest::qWait(0);
        QCOMPARE(secrets.entries.value("claudeAPIKey"), QString("sk-ant-very-secret"));
        store.waitForWrites(); // the record is written on the store's writer thread
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("very-secret"), qPrintable(file.fileName()));
        }
    }

    // A start that applied the record through the setters rewrote it once per setting, each
    // time with the settings not yet applied at their defaults: a kill in between left a
    // record of defaults.
    void loadingWritesNothingAndAChangeWritesOnce()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        QJsonObject record = defaultRecord();
        record.insert("writingStyle", "Formal");
        record.insert("maxRecordingDuration", 120.5);
        record.insert("showInDock", false);
        const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
        QVERIFY(store.setData(UserSettings::storageKey, bytes));
        const QString path = store.pathFor(UserSettings::storageKey);
        const QDateTime written = QFileInfo(path).lastModified();

        settleWrites(store);
        QSignalSpy writes(&store, &platform::UserDefaults::valueChanged);
        UserSettings settings(store, secrets);
        QTest::qWait(0); // the secret store's answer
        settleWrites(store);
        QCOMPARE(writes.count(), 0);
        QCOMPARE(store.data(UserSettings::storageKey), std::optional<QByteArray>(bytes));
        QCOMPARE(QFileInfo(path).lastModified(), written);
        QCOMPARE(settings.writingStyle(), WritingStyle::formal);
        QCOMPARE(settings.maxRecordingDuration(), 120.5);

        QSignalSpy changed(&settings, &UserSettings::recordingModeChanged);
        settings.setRecordingMode(RecordingMode::pushToTalk);
        settleWrites(store);
        QCOMPARE(writes.count(), 1);
        QCOMPARE(changed.count(), 1);
        const QJsonObject stored = storedRecord(store);
        QCOMPARE(stored.value("recordingMode").toString(), QString("Push to Talk"));
        QCOMPARE(stored.value("writingStyle").toString(), QString("Formal"));
        QCOMPARE(stored.value("maxRecordingDuration").toDouble(), 120.5);
    }

    // Loading notifies like the setters did, so that a reload reaches every observer.
    void loadingNotifiesChangedSettings()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        UserSettings settings(store, secrets);
        QJsonObject record = defaultRecord();
        record.insert("writingStyle", "Formal");
        QVERIFY(store.setData(UserSettings::storageKey, QJsonDocument(record).toJson()));
        QSignalSpy will(&settings, &UserSettings::objectWillChange);
        QSignalSpy style(&settings, &UserSettings::writingStyleChanged);
        settings.load();
        QCOMPARE(style.count(), 1);
        QCOMPARE(style.first().at(0).value<WritingStyle>(), WritingStyle::formal);
        QVERIFY(will.count() >= 1);
    }

    // A key from an older record moves to the secret store; the rewritten record lacks it.
    void legacyKeyIsMigrated()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        QJsonObject record = defaultRecord();
        record.insert("claudeAPIKey", "sk-legacy");
        store.setData(UserSettings::storageKey, QJsonDocument(record).toJson());
        UserSettings settings(store, secrets);
        QCOMPARE(settings.claudeAPIKey(), std::optional<QString>("sk-legacy"));
        QTest::qWait(0);
        QCOMPARE(secrets.entries.value("claudeAPIKey"), QString("sk-legacy"));
        QVERIFY(!storedRecord(store).contains("claudeAPIKey"));
    }

    // The first save after loading an older record used to drop its key before the secret
    // store had it; without a secret service the key was gone after a restart.
    void legacyKeyStaysInTheRecordUntilTheSecretStoreHasIt()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        secrets.available = false;
        platform::UserDefaults store(dir.path());
        QJsonObject record = defaultRecord();
        record.insert("claudeAPIKey", "sk-legacy");
        QVERIFY(store.setData(UserSettings::storageKey, QJsonDocument(record).toJson()));
        {
            UserSettings settings(store, secrets);
            settings.setRecordingMode(RecordingMode::pushToTalk); // saves before the answer
            QCOMPARE(storedRecord(store).value("claudeAPIKey").toString(), QString("sk-legacy"));
            QTest::qWait(0); // the secret store fails
            settings.setWritingStyle(WritingStyle::formal);
            QCOMPARE(settings.claudeAPIKey(), std::optional<QString>("sk-legacy"));
            QCOMPARE(storedRecord(store).value("claudeAPIKey").toString(), QString("sk-legacy"));
        }
        // A later start with the secret service running completes the move.
        secrets.available = true;
        UserSettings settings(store, secrets);
        QCOMPARE(settings.claudeAPIKey(), std::optional<QString>("sk-legacy"));
        QCOMPARE(settings.recordingMode(), RecordingMode::pushToTalk);
        QTest::qWait(0);
        QCOMPARE(secrets.entries.value("claudeAPIKey"), QString("sk-legacy"));
        QVERIFY(!storedRecord(store).contains("claudeAPIKey"));
        QCOMPARE(storedRecord(store).value("writingStyle").toString(), QString("Formal"));
    }

    // The user's own assignment replaces an older record's key at once, as any new key.
    void assignedKeyReplacesTheLegacyKey()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        QJsonObject record = defaultRecord();
        record.insert("claudeAPIKey", "sk-legacy");
        QVERIFY(store.setData(UserSettings::storageKey, QJsonDocument(record).toJson()));
        UserSettings settings(store, secrets);
        settings.setClaudeAPIKey(std::nullopt);
        QVERIFY(!storedRecord(store).contains("claudeAPIKey"));
        QTest::qWait(0);
        QVERIFY(!secrets.entries.contains("claudeAPIKey"));
        QVERIFY(!storedRecord(store).contains("claudeAPIKey"));
        QVERIFY(!settings.claudeAPIKey());
    }

    // Asking the secret store may make the desktop offer to create a wallet: a start asks
    // only when a key was saved there or the clean-up with Claude needs it, and a change
    // that stores no key asks nothing.
    void secretStoreIsAskedOnlyForAKey()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        {
            UserSettings settings(store, secrets);
            QVERIFY(settings.secretsLoaded());
            settings.setRecordingMode(RecordingMode::pushToTalk);
            settings.setEnableAITextImprovement(true); // with Ollama
            settings.resetToDefaults();
            QTest::qWait(0);
            QCOMPARE(secrets.calls, QStringList());
        }
        {
            UserSettings settings(store, secrets);
            settings.setClaudeAPIKey(QString("sk-saved"));
            QTRY_VERIFY(store.boolean(UserSettings::apiKeyInSecretStoreKey).value_or(false));
            QCOMPARE(secrets.calls, QStringList { "write claudeAPIKey" });
        }
        secrets.calls.clear();
        {
            // Saved: the next start reads it, AI clean-up on or off.
            UserSettings settings(store, secrets);
            QTRY_COMPARE(settings.claudeAPIKey(), std::optional<QString>("sk-saved"));
            QCOMPARE(secrets.calls, QStringList { "read claudeAPIKey" });
            settings.setClaudeAPIKey(std::nullopt);
            QTRY_VERIFY(!store.boolean(UserSettings::apiKeyInSecretStoreKey));
            QVERIFY(!secrets.entries.contains("claudeAPIKey"));
        }
        secrets.calls.clear();
        UserSettings cleared(store, secrets);
        QTest::qWait(0);
        QCOMPARE(secrets.calls, QStringList());
    }

    // A key stored by a build that kept no mark arrives once the clean-up with Claude is on.
    void unmarkedKeyIsReadWhenClaudeIsChosen()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        secrets.entries.insert("claudeAPIKey", "sk-older");
        platform::UserDefaults store(dir.path());
        UserSettings settings(store, secrets);
        settings.setEnableAITextImprovement(true);
        QTest::qWait(0);
        QCOMPARE(secrets.calls, QStringList());
        settings.setAiProvider(AIProvider::claude);
        QTRY_COMPARE(settings.claudeAPIKey(), std::optional<QString>("sk-older"));
        QCOMPARE(secrets.calls, QStringList { "read claudeAPIKey" });
        // Read at the start when the clean-up with Claude is on.
        secrets.calls.clear();
        UserSettings next(store, secrets);
        QTRY_COMPARE(next.claudeAPIKey(), std::optional<QString>("sk-older"));
        QCOMPARE(secrets.calls, QStringList { "read claudeAPIKey" });
    }

    void noSecretServiceKeepsKeyForTheSession()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        secrets.available = false;
        platform::UserDefaults store(dir.path());
        UserSettings settings(store, secrets);
        settings.setClaudeAPIKey(QString("sk-session"));
        QTest::qWait(0);
        QCOMPARE(settings.claudeAPIKey(), std::optional<QString>("sk-session"));
        QVERIFY(!storedRecord(store).contains("claudeAPIKey"));
    }

    void optionalMembersFallBack_data()
    {
        QTest::addColumn<bool>("asNull");
        QTest::newRow("absent") << false;
        QTest::newRow("null") << true;
    }
    void optionalMembersFallBack()
    {
        QFETCH(bool, asNull);
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        QJsonObject record = defaultRecord();
        record.insert("writingStyle", "Formal");
        for (const char* key : { "enableAITextImprovement", "aiProvider", "ollamaModel",
                 "selectedInputDeviceID", "claudeAPIKey" }) {
            if (asNull)
                record.insert(key, QJsonValue::Null);
            else
                record.remove(key);
        }
        store.setData(UserSettings::storageKey, QJsonDocument(record).toJson());
        UserSettings settings(store, secrets);
        QCOMPARE(settings.writingStyle(), WritingStyle::formal);
        QCOMPARE(settings.enableAITextImprovement(), false);
        QCOMPARE(settings.aiProvider(), AIProvider::ollama);
        QCOMPARE(settings.ollamaModel(), OllamaModel::qwen25_3b);
        QVERIFY(!settings.selectedInputDeviceID());
        settings.setShowInDock(settings.showInDock()); // the next save writes the fallbacks
        const QJsonObject rewritten = storedRecord(store);
        QCOMPARE(rewritten.value("enableAITextImprovement"), QJsonValue(false));
        QCOMPARE(rewritten.value("aiProvider"), QJsonValue("Ollama (Local)"));
        QCOMPARE(rewritten.value("ollamaModel"), QJsonValue("qwen2.5:3b"));
        QVERIFY(!rewritten.contains("selectedInputDeviceID"));
        QVERIFY(!rewritten.contains("claudeAPIKey"));
    }

    // One bad member fails the whole record: nothing is taken from it, and it stays stored
    // (with a copy kept aside) until the next assignment.
    void badRecordsChangeNothing_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("enum in lower case") << "recordingMode" << QJsonValue("toggle");
        QTest::newRow("enum with space") << "writingStyle" << QJsonValue(" Formal");
        QTest::newRow("required null") << "silenceDetection" << QJsonValue(QJsonValue::Null);
        QTest::newRow("required missing")
            << "maxRecordingDuration" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("bool as number") << "autoPasteEnabled" << QJsonValue(1);
        QTest::newRow("number as string") << "silenceThreshold" << QJsonValue("-40");
        QTest::newRow("unknown model") << "selectedModel" << QJsonValue("large");
        QTest::newRow("optional wrong type") << "aiProvider" << QJsonValue(3);
    }
    void badRecordsChangeNothing()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        QJsonObject record = defaultRecord();
        record.insert("writingStyle", "Formal");
        if (value.isUndefined())
            record.remove(member);
        else
            record.insert(member, value);
        const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
        store.setData(UserSettings::storageKey, bytes);
        UserSettings settings(store, secrets);
        if (member != "writingStyle") QCOMPARE(settings.writingStyle(), WritingStyle::clean);
        QCOMPARE(store.data(UserSettings::storageKey), std::optional<QByteArray>(bytes));
        QCOMPARE(QDir(dir.path()).entryList({ "userSettings.corrupt-*" }, QDir::Files).size(), 1);
    }

    void extraMembersAndIntegerRealsLoad()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        QJsonObject record = defaultRecord();
        record.insert("someFutureSetting", true);
        record.insert("maxRecordingDuration", 200); // an integer in the JSON text
        const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
        QVERIFY(bytes.contains("\"maxRecordingDuration\":200,")
            || bytes.contains("\"maxRecordingDuration\":200}"));
        store.setData(UserSettings::storageKey, bytes);
        UserSettings settings(store, secrets);
        QCOMPARE(settings.maxRecordingDuration(), 200.0);
        QCOMPARE(store.data(UserSettings::storageKey), std::optional<QByteArray>(bytes));
        settings.setShowInDock(false);
        QVERIFY(!storedRecord(store).contains("someFutureSetting"));
    }

    void assigningTheSameValueNotifiesAndSaves()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        UserSettings settings(store, secrets);
        QSignalSpy will(&settings, &UserSettings::objectWillChange);
        QSignalSpy changed(&settings, &UserSettings::recordingModeChanged);
        settings.setRecordingMode(RecordingMode::toggle);
        QCOMPARE(will.count(), 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(store.contains(UserSettings::storageKey));
    }

    void nonFiniteValueIsNotWritten()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        UserSettings settings(store, secrets);
        settings.setSilenceThreshold(-30);
        settings.setSilenceDuration(std::numeric_limits<double>::infinity());
        QVERIFY(std::isinf(settings.silenceDuration()));
        QCOMPARE(storedRecord(store).value("silenceThreshold").toDouble(), -30.0);
        QCOMPARE(storedRecord(store).value("silenceDuration").toDouble(), 2.0);
    }

    void resetClearsKeyAndDevice()
    {
        QTemporaryDir dir;
        MemorySecretStore secrets;
        platform::UserDefaults store(dir.path());
        UserSettings settings(store, secrets);
        settings.setClaudeAPIKey(QString("sk-x"));
        settings.setSelectedInputDeviceID(QString("mic-1"));
        settings.setLaunchAtLogin(true);
        QTest::qWait(0);
        settings.resetToDefaults();
        QTest::qWait(0);
        QVERIFY(!settings.claudeAPIKey());
        QVERIFY(!settings.selectedInputDeviceID());
        QCOMPARE(settings.launchAtLogin(), false);
        QVERIFY(!secrets.entries.contains("claudeAPIKey"));
        QVERIFY(!storedRecord(store).contains("selectedInputDeviceID"));
    }

    void enumerations()
    {
        QCOMPARE(otherLanguages(),
            (QList<TranscriptionLanguage> { TranscriptionLanguage::arabic,
                TranscriptionLanguage::dutch, TranscriptionLanguage::hindi,
                TranscriptionLanguage::italian, TranscriptionLanguage::korean,
                TranscriptionLanguage::portuguese, TranscriptionLanguage::russian }));
        QVERIFY(!whisperCode(TranscriptionLanguage::autoDetect));
        for (const auto language : allCases<TranscriptionLanguage>())
            if (language != TranscriptionLanguage::autoDetect)
                QCOMPARE(whisperCode(language), std::optional<QString>(rawValue(language)));
        QVERIFY(!fromRawValue<TranscriptionLanguage>("EN"));
        QVERIFY(!fromRawValue<TranscriptionLanguage>("English"));
        QCOMPARE(fromRawValue<TranscriptionLanguage>("en"),
            std::optional(TranscriptionLanguage::english));
        QCOMPARE(allCases<WhisperModelVariant>().size(), 11);
        QCOMPARE(allCases<WhisperModelVariant>().last(), WhisperModelVariant::largev3Turbo);
        QCOMPARE(displayName(WhisperModelVariant::largev3Turbo),
            QString("Large v3 Turbo (Recommended)"));
        QVERIFY(!fromRawValue<WhisperModelVariant>("Tiny"));
        QCOMPARE(rawValue(OllamaModel::llama32_1b), QString("llama3.2:1b"));
        QCOMPARE(rawValue(WritingStyle::veryCasual), QString("Very Casual"));
        QCOMPARE(qHash(RecordingMode::toggle), qHash(QString("Toggle")));
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--dump-settings") {
        platform::UserDefaults store(QString::fromLocal8Bit(argv[2]));
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        std::fputs(QJsonDocument(dumpSettings(settings)).toJson().constData(), stdout);
        return 0;
    }
    TestUserSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_usersettings.moc"
