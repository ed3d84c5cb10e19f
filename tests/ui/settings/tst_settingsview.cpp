#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "models/ModelCatalogue.h"
#include "platform/XdgAutostartEntry.h"
#include "support/LocalHttpServer.h"
#include "support/PageFixture.h"
#include "support/WheelInput.h"
#include "support/SettingsWindowRig.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/ShortcutRecorder.h"
#include "ui/settings/SettingsSlider.h"
#include "ui/windows/SettingsView.h"

using namespace std::chrono_literals;

namespace {

template <typename T> T* find(QWidget& root, const QString& name)
{
    T* widget = root.findChild<T*>(name);
    if (!widget) qWarning("no %s", qPrintable(name));
    return widget;
}

void showTab(SettingsView& view, const QString& title)
{
    for (int i = 0; i < view.tabs()->count(); ++i)
        if (view.tabs()->tabText(i) == title) view.tabs()->setCurrentIndex(i);
}

bool shown(QWidget& view, const QString& name)
{
    QWidget* widget = view.findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(&view);
}

} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT

private slots:
    void tabsInOrder()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        QStringList titles;
        for (int i = 0; i < view.tabs()->count(); ++i)
            titles << view.tabs()->tabText(i);
        QCOMPARE(titles, QStringList({ "General", "Model", "Shortcuts", "Output", "Advanced" }));
        // 500 wide, and at least 400 high: as high as the General tab needs.
        QCOMPARE(view.tabs()->width(), 500);
        QVERIFY(view.tabs()->height() >= 400);
    }

    void showingEveryTabWritesNothing()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        const auto before = page.storeSnapshot();
        SettingsView view(rig.services());
        view.show();
        for (const QString tab : { "General", "Model", "Shortcuts", "Output", "Advanced" }) {
            showTab(view, tab);
            QCoreApplication::processEvents();
        }
        QCOMPARE(page.storeSnapshot(), before);
        QCOMPARE(rig.loads.size(), 0);
    }

    // Each switch writes its setting, and a change from elsewhere shows at once.
    void switchesAreBoundBothWays_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : { "translateToEnglish", "showInDock", "autoDownloadModel",
                 "autoCopyToClipboard", "addTrailingSpace", "autoPasteEnabled",
                 "playCompletionSound", "showProcessingStats", "enableAITextImprovement",
                 "useGPUAcceleration", "streamingTranscription", "silenceDetection" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void switchesAreBoundBothWays()
    {
        QFETCH(QString, name);
        PageFixture page;
        page.settings.setTranscriptionLanguage(TranscriptionLanguage::german);
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        auto* box = find<QCheckBox>(view, name);
        QVERIFY(box);
        const QByteArray property = name.toLatin1();
        QCOMPARE(box->isChecked(), page.settings.property(property).toBool());
        box->click();
        QCOMPARE(page.settings.property(property).toBool(), box->isChecked());
        page.settings.setProperty(property, !box->isChecked());
        QCOMPARE(box->isChecked(), page.settings.property(property).toBool());
    }

    void translateIsDisabledForEnglishButKeepsItsValue()
    {
        PageFixture page;
        page.settings.setTranslateToEnglish(true);
        page.settings.setTranscriptionLanguage(TranscriptionLanguage::english);
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        auto* translate = find<QCheckBox>(view, "translateToEnglish");
        QVERIFY(!translate->isEnabled());
        QVERIFY(translate->isChecked());
        auto* language = find<QComboBox>(view, "transcriptionLanguage");
        QCOMPARE(language->count(), 14);
        QCOMPARE(language->itemText(13), displayName(TranscriptionLanguage::autoDetect));
        page.settings.setTranscriptionLanguage(TranscriptionLanguage::autoDetect);
        QVERIFY(translate->isEnabled());
        QVERIFY(page.settings.translateToEnglish());
    }

    void modeRadioWritesTheMode()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        find<QRadioButton>(view, "mode-Push to Talk")->click();
        QCOMPARE(page.settings.recordingMode(), RecordingMode::pushToTalk);
        page.settings.setRecordingMode(RecordingMode::voiceActivated);
        QVERIFY(find<QRadioButton>(view, "mode-Voice Activated")->isChecked());
    }

    void modelChangeStartsExactlyOneLoad()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        rig.downloaded = { WhisperModelVariant::tiny };
        SettingsView view(rig.services());
        auto* model = find<QComboBox>(view, "selectedModel");
        QCOMPARE(model->count(), 11);
        QVERIFY(!model->itemIcon(0).isNull());
        const int small = model->findData(QVariant::fromValue(WhisperModelVariant::small));
        model->setCurrentIndex(small);
        emit model->activated(small);
        QCOMPARE(page.settings.selectedModel(), WhisperModelVariant::small);
        QCOMPARE(rig.loads, QList<WhisperModelVariant> { WhisperModelVariant::small });
        emit model->activated(small); // the same again
        QCOMPARE(rig.loads.size(), 1);
    }

    // A pick stays in the list while its load runs (the list jumped back to the model in use),
    // with the line saying it has not loaded yet; once it has, the line goes. A pick that did
    // not load is taken back, and the list shows the model in use again.
    void aPickStaysShownWhileItLoads()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        rig.loadFailure = QStringLiteral("Failed to load model: Host not found. Still using Tiny.");
        page.settings.setSelectedModel(WhisperModelVariant::tiny);
        SettingsView view(rig.services());
        view.show();
        showTab(view, "Model");
        auto* model = find<QComboBox>(view, "selectedModel");
        auto* pending = find<QLabel>(view, "pendingModel");
        const auto shown = [model] { return model->currentData().value<WhisperModelVariant>(); };
        QCOMPARE(shown(), WhisperModelVariant::tiny);
        QVERIFY(!pending->isVisible());

        // As the speech service does while a pick loads: the record keeps the model in use.
        page.settings.setStoredModelOverride(WhisperModelVariant::tiny);
        const int small = model->findData(QVariant::fromValue(WhisperModelVariant::small));
        model->setCurrentIndex(small);
        emit model->activated(small);
        QCOMPARE(rig.loads, QList<WhisperModelVariant> { WhisperModelVariant::small });
        QCOMPARE(shown(), WhisperModelVariant::small);
        QVERIFY(pending->isVisible());
        QCOMPARE(pending->text(), QString("Small (Multilingual) is chosen but not loaded yet."));
        QCOMPARE(
            find<QLabel>(view, "modelSize")->text(), modelSizeLabel(WhisperModelVariant::small));

        // It failed: the service takes the pick back.
        page.clock.advance(1s);
        page.settings.setSelectedModel(WhisperModelVariant::tiny);
        page.settings.setStoredModelOverride(std::nullopt);
        QCOMPARE(shown(), WhisperModelVariant::tiny);
        QVERIFY(!pending->isVisible());

        // Another pick loads: the line goes, the pick stays.
        rig.loadFailure.reset();
        page.settings.setStoredModelOverride(WhisperModelVariant::tiny);
        const int base = model->findData(QVariant::fromValue(WhisperModelVariant::base));
        model->setCurrentIndex(base);
        emit model->activated(base);
        QCOMPARE(shown(), WhisperModelVariant::base);
        page.settings.setStoredModelOverride(std::nullopt);
        QCOMPARE(shown(), WhisperModelVariant::base);
        QVERIFY(!pending->isVisible());
    }

    // The Model tab says why a change failed, once the load has ended; a new change clears it.
    void failedModelChangeIsSaid()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        rig.loadFailure = QStringLiteral("Failed to load model: Host not found. Still using Tiny.");
        SettingsView view(rig.services());
        view.show();
        showTab(view, "Model");
        auto* model = find<QComboBox>(view, "selectedModel");
        auto* error = find<QLabel>(view, "modelLoadError");
        const int small = model->findData(QVariant::fromValue(WhisperModelVariant::small));
        model->setCurrentIndex(small);
        emit model->activated(small);
        QVERIFY(!error->isVisible());
        page.clock.advance(1s);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), *rig.loadFailure);
        QCOMPARE(error->textFormat(), Qt::PlainText);

        rig.loadFailure.reset();
        const int base = model->findData(QVariant::fromValue(WhisperModelVariant::base));
        model->setCurrentIndex(base);
        emit model->activated(base);
        QTRY_VERIFY(!error->isVisible());
    }

    void modelInfoFollowsTheSelection_data()
    {
        QTest::addColumn<WhisperModelVariant>("variant");
        QTest::addColumn<QStringList>("info");
        QTest::newRow("large v3 turbo") << WhisperModelVariant::largev3Turbo
                                        << QStringList { "Fast", "Best", "~800 MB", "Yes" };
        QTest::newRow("base.en") << WhisperModelVariant::baseEn
                                 << QStringList { modelSpeedLabel(WhisperModelVariant::baseEn),
                                        modelAccuracyLabel(WhisperModelVariant::baseEn),
                                        modelSizeLabel(WhisperModelVariant::baseEn), "No" };
    }
    void modelInfoFollowsTheSelection()
    {
        QFETCH(WhisperModelVariant, variant);
        QFETCH(QStringList, info);
        PageFixture page;
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        page.settings.setSelectedModel(variant);
        QCOMPARE(QStringList({ find<QLabel>(view, "modelSpeed")->text(),
                     find<QLabel>(view, "modelAccuracy")->text(),
                     find<QLabel>(view, "modelSize")->text(),
                     find<QLabel>(view, "modelMultilingual")->text() }),
            info);
    }

    void accessibilityWarning_data()
    {
        QTest::addColumn<bool>("autoPaste");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("warning");
        QTest::newRow("paste, untrusted") << true << false << true;
        QTest::newRow("paste, trusted") << true << true << false;
        QTest::newRow("no paste, untrusted") << false << false << false;
        QTest::newRow("no paste, trusted") << false << true << false;
    }
    void accessibilityWarning()
    {
        QFETCH(bool, autoPaste);
        QFETCH(bool, trusted);
        QFETCH(bool, warning);
        PageFixture page;
        page.settings.setAutoPasteEnabled(autoPaste);
        page.accessibility.trusted = trusted;
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        showTab(view, "Output");
        QCOMPARE(shown(view, "accessibilityWarning"), warning);
        QCOMPARE(page.accessibility.prompts, 0);
    }

    void grantHidesTheWarningOneSecondLater()
    {
        PageFixture page;
        page.accessibility.trusted = false;
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        showTab(view, "Output");
        find<QPushButton>(view, "grantAccessibility")->click();
        QCOMPARE(page.accessibility.prompts, 1);
        page.accessibility.trusted = true;
        QVERIFY(shown(view, "accessibilityWarning"));
        page.clock.advance(1s);
        QVERIFY(!shown(view, "accessibilityWarning"));
        // Turning auto-paste off and on while untrusted shows it again at once.
        page.accessibility.trusted = false;
    }

    void advancedVisibility_data()
    {
        QTest::addColumn<bool>("ai");
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<bool>("silence");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("AI off") << false << AIProvider::ollama << false << QStringList {}
                                << QStringList { "provider-0", "ollamaPanel", "claudePanel",
                                       "silenceThreshold", "silenceDuration" };
        QTest::newRow("Ollama, not running")
            << true << AIProvider::ollama << true
            << QStringList { "provider-0", "ollamaPanel", "installHint", "silenceThreshold",
                   "silenceDuration" }
            << QStringList { "claudePanel", "apiKeyConfigured" };
        QTest::newRow("Claude, no key")
            << true << AIProvider::claude << false << QStringList { "claudePanel" }
            << QStringList { "ollamaPanel", "apiKeyConfigured", "apiKeySessionOnly",
                   "silenceThreshold" };
    }
    void advancedVisibility()
    {
        QFETCH(bool, ai);
        QFETCH(AIProvider, provider);
        QFETCH(bool, silence);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        PageFixture page;
        page.settings.setEnableAITextImprovement(ai);
        page.settings.setAiProvider(provider);
        page.settings.setSilenceDetection(silence);
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        showTab(view, "Advanced");
        for (const QString& name : visible)
            QVERIFY2(shown(view, name), qPrintable(name));
        for (const QString& name : hidden)
            QVERIFY2(!shown(view, name), qPrintable(name));
    }

    void installHintNamesTheSelectedModel()
    {
        PageFixture page;
        page.settings.setEnableAITextImprovement(true);
        page.settings.setOllamaModel(OllamaModel::llama32_1b);
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        QCOMPARE(find<QLabel>(view, "pullCommand")->text(),
            QStringLiteral("2. Run: ollama pull llama3.2:1b"));
        auto* model = find<QComboBox>(view, "ollamaModel");
        QCOMPARE(model->count(), 7);
        QCOMPARE(model->currentText(), QStringLiteral("Llama 3.2 (1B)"));
        emit model->activated(6);
        QCOMPARE(page.settings.ollamaModel(), OllamaModel::qwen25_3b);
    }

    // The Advanced tab scrolls at the window's size: a wheel over a slider or a list that
    // lacks the focus scrolls the tab and stores nothing.
    void wheelOverAControlScrollsTheTab()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        page.settings.setSilenceDetection(true);
        page.settings.setEnableAITextImprovement(true);
        SettingsView view(rig.services());
        showTab(view, "Advanced");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto before = page.storeSnapshot();
        QList<QWidget*> controls;
        for (const char* name : { "silenceThreshold", "silenceDuration", "maxRecordingDuration",
                 "minRecordingDuration" })
            controls << find<SettingsSlider>(view, name)->slider();
        for (QComboBox* list : view.tabs()->currentWidget()->findChildren<QComboBox*>())
            if (list->isVisible()) controls << list;
        for (QWidget* control : controls) {
            QScrollArea* area = nullptr;
            for (QWidget* up = control->parentWidget(); up && !area; up = up->parentWidget())
                area = qobject_cast<QScrollArea*>(up);
            QVERIFY(area && area->verticalScrollBar()->maximum() > 0);
            area->ensureWidgetVisible(control);
            QCoreApplication::processEvents();
            QScrollBar* bar = area->verticalScrollBar();
            const int scrolled = bar->value();
            const int notches = scrolled < bar->maximum() ? 1 : -1;
            turnWheel(control, control->rect().center(), notches);
            QVERIFY2(notches > 0 ? bar->value() > scrolled : bar->value() < scrolled,
                qPrintable(control->objectName()));
            QVERIFY(!control->hasFocus());
        }
        QCOMPARE(page.storeSnapshot(), before);
    }

    void sliderStopsAndTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stops");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("threshold") << "silenceThreshold" << 8 << 1 << -55.0 << "-55 dB";
        QTest::newRow("silence duration") << "silenceDuration" << 9 << 3 << 2.0 << "2.0s";
        QTest::newRow("max duration") << "maxRecordingDuration" << 19 << 19 << 600.0 << "600s";
        QTest::newRow("min duration") << "minRecordingDuration" << 19 << 2 << 0.3 << "0.3s";
    }
    void sliderStopsAndTexts()
    {
        QFETCH(QString, name);
        QFETCH(int, stops);
        QFETCH(int, position);
        QFETCH(double, value);
        QFETCH(QString, text);
        PageFixture page;
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        auto* row = find<SettingsSlider>(view, name);
        QCOMPARE(row->slider()->maximum(), stops);
        row->slider()->setValue(position);
        QCOMPARE(page.settings.property(name.toLatin1()).toDouble(), value); // exactly
        QCOMPARE(row->valueText(), text);
    }

    void valueTextsOfStoredValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("tenths");
        QTest::newRow("toward zero") << -42.9 << "-42"
                                     << "-42.9";
        QTest::newRow("positive") << 299.99 << "299"
                                  << "300.0";
        QTest::newRow("huge") << 1e300 << "2147483647" << QString::asprintf("%.1f", 1e300);
    }
    void valueTextsOfStoredValues()
    {
        QFETCH(double, value);
        QFETCH(QString, whole);
        QFETCH(QString, tenths);
        QCOMPARE(wholeText(value, QString()), whole);
        QCOMPARE(tenthsText(value, QString()), tenths);
    }

    // The key goes to the secret store through the setting; no file holds it.
    void apiKeySaveRemoveAndDisable()
    {
        PageFixture page;
        page.settings.setEnableAITextImprovement(true);
        page.settings.setAiProvider(AIProvider::claude);
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        view.show();
        showTab(view, "Advanced");
        auto* field = find<QLineEdit>(view, "apiKeyInput");
        auto* save = find<QPushButton>(view, "saveAPIKey");
        QCOMPARE(field->placeholderText(), QStringLiteral("sk-ant-..."));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY(!save->isEnabled());

        const QString key = QStringLiteral(" sk-ant-test-0123456789 ");
        field->setText(key);
        QVERIFY(save->isEnabled());
        save->click();
        QCOMPARE(page.settings.claudeAPIKey(), std::optional<QString>(key)); // not trimmed
        QVERIFY(shown(view, "apiKeyConfigured"));
        page.store.waitForWrites(); // the settings are written on the store's writer thread
        QDirIterator files(page.dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("0123456789"), qPrintable(file.fileName()));
        }

        find<QToolButton>(view, "showAPIKey")->click();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);

        field->clear();
        QVERIFY(save->isEnabled()); // a stored key can be removed
        save->click();
        QCOMPARE(page.settings.claudeAPIKey(), std::nullopt);
        QVERIFY(!shown(view, "apiKeyConfigured"));
        QVERIFY(!save->isEnabled());
    }

    // With no secret store running, a saved key lives for this session only: the tab says so
    // next to "API key configured", and stops saying it once the store takes the key.
    void sessionOnlyKeyIsShown()
    {
        PageFixture page;
        page.settings.setEnableAITextImprovement(true);
        page.settings.setAiProvider(AIProvider::claude);
        page.secrets.available = false;
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        view.show();
        showTab(view, "Advanced");
        find<QLineEdit>(view, "apiKeyInput")->setText(QStringLiteral("sk-ant-test-0123456789"));
        find<QPushButton>(view, "saveAPIKey")->click();
        QVERIFY(shown(view, "apiKeyConfigured"));
        QTRY_VERIFY(shown(view, "apiKeySessionOnly"));
        QVERIFY(view.findChild<QWidget*>("apiKeySessionOnly")
                    ->findChildren<QLabel*>()
                    .last()
                    ->text()
                    .contains("kept only until Quillmar quits"));

        page.secrets.available = true;
        find<QPushButton>(view, "saveAPIKey")->click();
        QTRY_VERIFY(!shown(view, "apiKeySessionOnly"));
        QVERIFY(shown(view, "apiKeyConfigured"));
    }

    void unsavedKeyIsReplacedWhenTheTabComesBack()
    {
        PageFixture page;
        page.settings.setEnableAITextImprovement(true);
        page.settings.setAiProvider(AIProvider::claude);
        page.settings.setClaudeAPIKey(QStringLiteral("sk-ant-stored"));
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        view.show();
        showTab(view, "Advanced");
        auto* field = find<QLineEdit>(view, "apiKeyInput");
        QCOMPARE(field->text(), QStringLiteral("sk-ant-stored"));
        field->setText(QStringLiteral("typed"));
        showTab(view, "General");
        showTab(view, "Advanced");
        QCOMPARE(field->text(), QStringLiteral("sk-ant-stored"));
    }

    // Up, down and stalled: the status follows the server, and a stalled check keeps the
    // window working and shows that it runs.
    void checkAgainstALocalServer()
    {
        LocalHttpServer ollama;
        QVERIFY(ollama.listen());
        enum class Mode { up, down, stalled } mode = Mode::down;
        ollama.setFallback([&](const LocalHttpServer::Request&) {
            LocalHttpServer::Response response;
            if (mode == Mode::up) response.body = R"({"models":[{"name":"qwen2.5:3b"}]})";
            if (mode == Mode::down) response.status = 500;
            if (mode == Mode::stalled)
                response.behaviour = LocalHttpServer::Response::Behaviour::neverAnswer;
            return response;
        });
        PageFixture page;
        page.settings.setEnableAITextImprovement(true);
        SettingsWindowRig rig(page, ollama.url());
        SettingsView view(rig.services());
        view.show();
        showTab(view, "Advanced");
        auto* status = find<QLabel>(view, "ollamaStatus");
        auto* check = find<QPushButton>(view, "checkOllama");
        QCOMPARE(status->text(), QStringLiteral("Ollama not detected"));
        check->click();
        QTRY_COMPARE(ollama.requests.size(), 1);
        QTRY_VERIFY(check->isEnabled());
        QCOMPARE(status->text(), QStringLiteral("Ollama not detected"));

        mode = Mode::up;
        check->click();
        QTRY_COMPARE(status->text(), QStringLiteral("Ollama is running"));
        QVERIFY(!shown(view, "installHint"));
        QTRY_VERIFY(check->isEnabled());

        mode = Mode::stalled;
        check->click();
        QTRY_COMPARE(ollama.requests.size(), 3);
        QVERIFY(shown(view, "checkSpinner"));
        QVERIFY(!check->isEnabled());
        bool ticked = false;
        QTimer::singleShot(10, [&] { ticked = true; });
        QTRY_VERIFY(ticked); // the event loop still turns
        page.clock.advance(AIService::availabilityTimeout);
        QTRY_COMPARE(status->text(), QStringLiteral("Ollama not detected"));
        QVERIFY(shown(view, "installHint"));
        QVERIFY(check->isEnabled());
    }

    void launchAtLoginWritesAndRemovesTheAutostartEntry()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        QTemporaryDir config;
        platform::XdgAutostartEntry entry(config.path(), QStringLiteral("/usr/bin/quillmar"));
        LaunchAtLogin launchAtLogin(page.settings, entry);
        SettingsView view(rig.services(launchAtLogin));
        auto* launch = find<QCheckBox>(view, "launchAtLogin");
        launch->click();
        QVERIFY(QFile::exists(entry.filePath()));
        QVERIFY(page.settings.launchAtLogin());
        launch->click();
        QVERIFY(!QFile::exists(entry.filePath()));
        QVERIFY(!page.settings.launchAtLogin());
    }

    void refusedLaunchAtLoginRevertsTheSwitchAndSaysWhy()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        rig.loginItem.refusal = QStringLiteral("Read-only file system");
        SettingsView view(rig.services());
        view.show();
        auto* launch = find<QCheckBox>(view, "launchAtLogin");
        launch->click();
        QVERIFY(!launch->isChecked());
        QVERIFY(!page.settings.launchAtLogin());
        auto* failure = find<QLabel>(view, "launchAtLoginFailure");
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->text(),
            QStringLiteral("Failed to set launch at login: Read-only file system"));
    }

    void resetsPutTheDefaultsBack()
    {
        PageFixture page;
        SettingsWindowRig rig(page);
        SettingsView view(rig.services());
        page.settings.setSelectedModel(WhisperModelVariant::medium);
        page.settings.setMaxRecordingDuration(60);
        page.shortcuts.setCombination(std::nullopt, QStringLiteral("toggleRecording"));
        auto* recorder = find<ShortcutRecorder>(view, "recorder-toggleRecording");
        const QString cleared = recorder->fieldText();

        find<QPushButton>(view, "resetShortcuts")->click();
        QVERIFY(recorder->fieldText() != cleared);
        const QString defaults = recorder->fieldText();

        page.shortcuts.setCombination(std::nullopt, QStringLiteral("toggleRecording"));
        find<QPushButton>(view, "resetAllSettings")->click();
        QCOMPARE(page.settings.selectedModel(), WhisperModelVariant::base);
        QCOMPARE(find<SettingsSlider>(view, "maxRecordingDuration")->valueText(),
            QStringLiteral("300s"));
        QCOMPARE(recorder->fieldText(), defaults);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
