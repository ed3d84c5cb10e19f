#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "TestModelWriter.h"
#include "desktop/Permissions.h"
#include "dictation/TranscriptionViewModelControl.h"
#include "platform/ModelDownloader.h"
#include "platform/WhisperModelFile.h"
#include "platform/WhisperRecognizerFactory.h"
#include "settings/LaunchAtLogin.h"
#include "support/DictationRig.h"
#include "support/FakePermissionsBackend.h"
#include "support/LocalHttpServer.h"
#include "support/PageFixture.h"
#include "support/SpeechClip.h"
#include "support/WidgetTestMain.h"
#include "support/FakeAudioQuickCheck.h"
#include "ui/app/AppDelegate.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/home/HomeView.h"
#include "ui/pages/models/CurrentModelSection.h"
#include "ui/pages/models/ModelCard.h"
#include "ui/pages/models/ModelsGridSection.h"
#include "ui/pages/models/ModelsLibraryView.h"
#include "ui/windows/ModelStatusButton.h"
#include "ui/windows/SettingsView.h"

using Response = LocalHttpServer::Response;

namespace {

constexpr auto kWorking = WhisperModelVariant::tiny;
constexpr auto kOther = WhisperModelVariant::small;
// A hang guard for every wait here: a load and warm-up of the engine, a download from the
// local host and the views' updates after them take seconds beside other work.
constexpr int kGuardMs = 60000;

QCoro::Task<std::optional<QString>> loadFor(WhisperService& whisper, WhisperModelVariant variant)
{
    const auto error = co_await whisper.loadModel(variant);
    if (!error || error->isCancelledLoad()) co_return std::nullopt;
    co_return error->errorDescription();
}

// One run of the application on a store and a models folder that outlive it: the real view
// model, speech service, whisper.cpp and downloader, started by the delegate as the
// application starts, with the tray menu, the Models page and the settings window.
struct Run
{
    platform::ModelDownloader downloader;
    platform::WhisperRecognizerFactory factory;
    std::unique_ptr<DictationRig> dictation;
    PageFixture page;
    FakeLoginItem loginItem;
    std::unique_ptr<LaunchAtLogin> launchAtLogin;
    FakePermissionsBackend permissions;
    Permissions permissionChecks { permissions };
    TranscriptionViewModelControl* control = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<ModelsLibraryView> models;
    std::unique_ptr<SettingsView> window;
    FakeAudioQuickCheck audioCheck;
    std::unique_ptr<HomeView> home;
    std::unique_ptr<ModelStatusButton> toolbar;

    Run(const QString& home, const QUrl& modelHost)
        : downloader(modelHost)
        , factory(downloader, home + "/Models")
    {
        DictationRig::Options options;
        options.storeFolder = home + "/defaults";
        options.recordingsFolder = home + "/Recordings";
        options.recognizerFactory = &factory;
        options.modelsFolder = home + "/Models";
        dictation = std::make_unique<DictationRig>(options);
        UserSettings& settings = dictation->settings;
        launchAtLogin = std::make_unique<LaunchAtLogin>(settings, loginItem);
        page.prompter.answer = 1;
        WhisperService& whisper = dictation->whisper;
        AppDelegate::Environment env {
            { settings, dictation->store, dictation->clock, page.prompter, page.clipboard,
                page.events, *dictation->devices, page.statistics, page.dictionary,
                page.quickPhrases, dictation->pasteboard, page.signIn, page.audioCheck, page.auth,
                page.admin, dictation->shortcuts, *launchAtLogin },
            permissionChecks,
            [this]() -> std::unique_ptr<DictationControl> {
                auto made = std::make_unique<TranscriptionViewModelControl>(
                    std::move(dictation->vm), *dictation->devices);
                control = made.get();
                return made;
            },
            [](const QString&) {}, [] {}, []() -> QCoro::Task<> { co_return; },
            [] { return nullptr; }, false, [] { return true; }
        };
        env.hasUpdateFeed = false;
        delegate = std::make_unique<AppDelegate>(std::move(env));
        delegate->applicationDidFinishLaunching();
        // The start's own load of the stored choice has ended. A failure returns from here
        // with the views unmade: the test checks QTest::currentTestFailed() after a Run.
        QTRY_VERIFY_WITH_TIMEOUT(
            control && !control->isModelLoading() && (whisper.loadedModel() || whisper.lastError()),
            kGuardMs);

        models = std::make_unique<ModelsLibraryView>(*control, settings);
        models->resize(800, 900);
        models->show();
        window = std::make_unique<SettingsView>(SettingsView::Services {
            { settings, dictation->accessibility, *launchAtLogin, dictation->clock,
                [&whisper](WhisperModelVariant variant) { return loadFor(whisper, variant); },
                [&whisper](
                    WhisperModelVariant variant) { return whisper.isModelDownloaded(variant); },
                [] {}, []() -> QCoro::Task<bool> { co_return true; } },
            *dictation->ai, dictation->hotkeys, dictation->shortcuts });
        for (int i = 0; i < window->tabs()->count(); ++i)
            if (window->tabs()->tabText(i) == QStringLiteral("Model"))
                window->tabs()->setCurrentIndex(i);
        window->show();
        // `home` is the folder here: the page is the member.
        this->home = std::make_unique<HomeView>(
            *control, *dictation->devices, settings, dictation->pasteboard, audioCheck);
        this->home->resize(800, 900);
        this->home->show();
        toolbar = std::make_unique<ModelStatusButton>(*control);
    }
    ~Run()
    {
        toolbar.reset();
        home.reset();
        window.reset();
        models.reset();
        delegate.reset();
    }

    QMenu* trayModels() const
    {
        for (QAction* item : delegate->menu()->actions())
            if (item->menu() && AppDelegate::shownTitle(item) == "Select Model")
                return item->menu();
        return nullptr;
    }
    void pickInTray(WhisperModelVariant variant)
    {
        for (QAction* item : trayModels()->actions())
            if (item->data().value<WhisperModelVariant>() == variant) item->trigger();
    }
    // A change of model as the user makes it in one of the three places.
    void change(const QString& path, WhisperModelVariant variant)
    {
        if (path == "tray") {
            pickInTray(variant);
            delegate->loadModelItem()->trigger();
        } else if (path == "Models page") {
            auto* card = models->gridSection()->card(variant);
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
        } else {
            auto* list = window->findChild<QComboBox*>("selectedModel");
            const int index = list->findData(QVariant::fromValue(variant));
            list->setCurrentIndex(index);
            emit list->activated(index);
        }
    }
    QString homeText(const char* name) const
    {
        const auto* label = home->findChild<StyledLabel*>(name);
        return label ? label->text() : QString();
    }
    bool homeShows(const char* name) const
    {
        const auto* widget = home->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(home.get());
    }
    QString windowText(const char* name) const
    {
        if (const auto* label = window->findChild<QLabel*>(name)) return label->text();
        const auto* list = window->findChild<QComboBox*>(name);
        return list ? list->currentText() : QString();
    }
    bool windowShows(const char* name) const
    {
        const auto* widget = window->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(window.get());
    }
    // Every view names the model in use as current, with its own labels, and it dictates; the
    // settings window's list keeps the user's pick, when one waits.
    void everyViewNames(
        WhisperModelVariant current, std::optional<WhisperModelVariant> picked = std::nullopt)
    {
        const WhisperModelVariant listed = picked.value_or(current);
        QCOMPARE(AppDelegate::shownTitle(delegate->statusMenuItem()), displayName(current));
        QVERIFY(delegate->recordingMenuItem()->isEnabled());
        const auto& card = models->currentModelSection()->currentStatus();
        QCOMPARE(card.headline, displayName(current));
        QCOMPARE(card.speedBadge, modelSpeedLabel(current));
        QCOMPARE(card.accuracyBadge, modelAccuracyLabel(current));
        QCOMPARE(windowText("selectedModel"), displayName(listed));
        QCOMPARE(windowText("modelSpeed"), modelSpeedLabel(listed));
        QCOMPARE(windowText("modelAccuracy"), modelAccuracyLabel(listed));
        QCOMPARE(homeText("statusTitle"), QString("Ready"));
        QCOMPARE(homeText("modelName"), displayName(current));
        QCOMPARE(toolbar->statusText(), displayName(current));
        QVERIFY(control->isReady());
    }
    // What a new settings object on the same store reads: what the next start loads.
    WhisperModelVariant storedChoice()
    {
        MemorySecretStore secrets;
        return UserSettings(dictation->store, secrets).selectedModel();
    }
};

} // namespace

// The stored model choice always names a model that loaded: a change that fails or is
// cancelled, from the tray, the Models page or the settings window, leaves the working model
// loaded, chosen and stored, and the next start (offline) loads it again.
class TestModelChoiceWhisper : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QByteArray m_model;
    QList<float> m_speech;

    // A home whose working model is on disk, chosen and stored by a first start.
    bool prepareHome(const QString& home)
    {
        QFile model(home + "/Models/" + modelName(kWorking) + u'/'
            + platform::WhisperModelFile::fileNameFor(modelName(kWorking)));
        QDir().mkpath(QFileInfo(model).path());
        if (!model.open(QIODevice::WriteOnly) || model.write(m_model) != m_model.size())
            return false;
        model.close();
        platform::UserDefaults store(home + "/defaults");
        MemorySecretStore secrets;
        UserSettings(store, secrets).setSelectedModel(kWorking);
        return true;
    }
    void dictatesWithTheWorkingModel(Run& run)
    {
        QCOMPARE(run.control->loadedModel(), kWorking);
        QVERIFY(run.control->isModelLoaded());
        const auto outcome = QCoro::waitFor(run.dictation->whisper.transcribe(m_speech));
        QVERIFY(std::holds_alternative<TranscriptionResult>(outcome));
        QCOMPARE(std::get<TranscriptionResult>(outcome).text, speechclip::kMiniModelText);
        QCOMPARE(std::get<TranscriptionResult>(outcome).modelUsed, kWorking);
    }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.path() + "/mini.bin";
        const std::string error = testmodel::write(testmodel::mini(), path.toStdString());
        QVERIFY2(error.empty(), error.c_str());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_model = file.readAll();
        m_speech = speechclip::readWav(QStringLiteral(QUILLMAR_TEST_DATA_DIR "/speech-hello.wav"));
        QVERIFY(!m_speech.isEmpty());
    }

    void aChangeThatDoesNotLoadKeepsTheWorkingModel_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("outcome");
        for (const char* path : { "tray", "Models page", "settings window" })
            for (const char* outcome : { "download fails", "damaged file on disk",
                     "a file the engine cannot run", "folder without its file", "cancel" })
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(path, outcome)))
                    << QString(path) << QString(outcome);
    }
    void aChangeThatDoesNotLoadKeepsTheWorkingModel()
    {
        QFETCH(QString, path);
        QFETCH(QString, outcome);
        QTemporaryDir home;
        LocalHttpServer host;
        QVERIFY(host.listen());
        // Offline: the host knows no model.
        host.setFallback([](const auto&) { return Response { 404, "Not Found" }; });
        QVERIFY(prepareHome(home.path()));
        const QString other = home.path() + "/Models/" + modelName(kOther);
        if (outcome == "damaged file on disk") {
            QDir().mkpath(other);
            QFile file(other + u'/' + platform::WhisperModelFile::fileNameFor(modelName(kOther)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(100000, 'x'));
        } else if (outcome == "a file the engine cannot run") {
            // Whole and loadable, but all f32: the engine's convolution aborts the process.
            QDir().mkpath(other);
            testmodel::Spec spec = testmodel::mini();
            spec.weights = testmodel::WeightType::f32;
            const QString file
                = other + u'/' + platform::WhisperModelFile::fileNameFor(modelName(kOther));
            QVERIFY(testmodel::write(spec, file.toStdString()).empty());
        } else if (outcome == "folder without its file") {
            QVERIFY(QDir().mkpath(other));
        } else if (outcome == "cancel") {
            QVERIFY(QDir().mkpath(other));
            host.setFallback([](const auto&) {
                return Response { 200, {}, {}, Response::Behaviour::neverAnswer };
            });
        }
        {
            Run run(home.path(), host.url("/"));
            if (QTest::currentTestFailed()) return;
            dictatesWithTheWorkingModel(run);
            if (QTest::currentTestFailed()) return;
            QSignalSpy finished(&run.dictation->whisper, &WhisperService::modelLoadFinished);
            run.change(path, kOther);
            if (outcome == "cancel") {
                QTRY_COMPARE_WITH_TIMEOUT(host.requests.size(), 1, kGuardMs);
                // While the new model is on its way, the next start would still load the old.
                QCOMPARE(run.storedChoice(), kWorking);
                run.control->cancelModelLoad();
            }
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kGuardMs);
            QTRY_VERIFY_WITH_TIMEOUT(!run.control->isModelLoading(), kGuardMs);
            dictatesWithTheWorkingModel(run);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(run.dictation->settings.selectedModel(), kWorking);
            QCOMPARE(run.storedChoice(), kWorking);
            // The tray's mark leaves the model that did not load.
            for (QAction* item : run.trayModels()->actions())
                QVERIFY(!item->isChecked());
        }
        Run restart(home.path(), host.url("/"));
        if (QTest::currentTestFailed()) return;
        dictatesWithTheWorkingModel(restart);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(restart.dictation->settings.selectedModel(), kWorking);
    }

    // The tray's pick waits for "Download & Load Model": a start before that still loads
    // the working model.
    void aTrayPickIsPendingUntilItLoads()
    {
        QTemporaryDir home;
        LocalHttpServer host;
        QVERIFY(host.listen());
        host.setFallback([](const auto&) { return Response { 404, "Not Found" }; });
        QVERIFY(prepareHome(home.path()));
        {
            Run run(home.path(), host.url("/"));
            if (QTest::currentTestFailed()) return;
            run.pickInTray(kOther);
            QStringList marked;
            for (QAction* item : run.trayModels()->actions())
                if (item->isChecked()) marked.append(AppDelegate::shownTitle(item));
            QCOMPARE(marked, QStringList { displayName(kOther) });
            QCOMPARE(AppDelegate::shownTitle(run.delegate->loadModelItem()),
                QString("Download & Load Model"));
            QCOMPARE(run.storedChoice(), kWorking);
        }
        Run restart(home.path(), host.url("/"));
        if (QTest::currentTestFailed()) return;
        dictatesWithTheWorkingModel(restart);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(restart.dictation->settings.selectedModel(), kWorking);
    }

    // With the working model loaded and another one picked in the tray, until that pick has
    // loaded: every view names the working model, with its own labels, as current and the pick
    // only as pending; Start Recording stays; a download says it downloads, a model on disk
    // says it loads.
    void aPickInTheTrayIsPendingInEveryView_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::newRow("not loaded yet") << "not loaded yet";
        QTest::newRow("downloading") << "downloading";
        QTest::newRow("loading from disk") << "loading from disk";
    }
    void aPickInTheTrayIsPendingInEveryView()
    {
        QFETCH(QString, pick);
        QTemporaryDir home;
        LocalHttpServer host;
        QVERIFY(host.listen());
        // The download never answers: it runs until the test ends it.
        host.setFallback([](const auto&) {
            return Response { 200, {}, {}, Response::Behaviour::neverAnswer };
        });
        QVERIFY(prepareHome(home.path()));
        if (pick == "loading from disk") {
            const QString other = home.path() + "/Models/" + modelName(kOther);
            QVERIFY(QDir().mkpath(other));
            QFile file(other + u'/' + platform::WhisperModelFile::fileNameFor(modelName(kOther)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(m_model), m_model.size());
        }
        Run run(home.path(), host.url("/"));
        if (QTest::currentTestFailed()) return;
        run.everyViewNames(kWorking);
        if (QTest::currentTestFailed()) return;
        QSignalSpy said(&run.dictation->whisper, &WhisperService::loadingStatusMessageChanged);
        QSignalSpy finished(&run.dictation->whisper, &WhisperService::modelLoadFinished);

        run.pickInTray(kOther);
        QAction* load = run.delegate->loadModelItem();
        QCOMPARE(AppDelegate::shownTitle(load), QString("Download & Load Model"));
        QVERIFY(load->isEnabled());
        if (pick != "not loaded yet") load->trigger();
        run.everyViewNames(kWorking, kOther);
        if (QTest::currentTestFailed()) return;
        // The pick shows as pending.
        QVERIFY(run.windowShows("pendingModel"));
        QVERIFY(run.windowText("pendingModel").contains(displayName(kOther)));
        if (pick == "not loaded yet") {
            QVERIFY(run.models->currentModelSection()->currentStatus().pendingText.contains(
                displayName(kOther)));
            QVERIFY(!run.homeShows("loadingSection"));
            return;
        }
        const bool download = pick == "downloading";
        const QString doing
            = QString(download ? "Downloading %1..." : "Loading %1...").arg(displayName(kOther));
        QCOMPARE(
            AppDelegate::shownTitle(load), QString(download ? "Downloading..." : "Loading..."));
        QVERIFY(!load->isEnabled());
        QVERIFY(run.homeShows("loadingSection"));
        QCOMPARE(run.homeText("loadingText"), doing);
        QCOMPARE(run.homeShows("downloadCaption"), download);
        QVERIFY(run.models->currentModelSection()->currentStatus().showsLoadingPanel);
        // The speech service's own texts say the same (after the reset each load begins with).
        const auto firstWords = [&said] {
            for (const auto& message : said)
                if (!message.first().toString().isEmpty()) return message.first().toString();
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!firstWords().isEmpty(), kGuardMs);
        QCOMPARE(firstWords(),
            download ? "Preparing to download " + displayName(kOther) + "..." : doing);
        if (download) {
            QTRY_COMPARE_WITH_TIMEOUT(host.requests.size(), 1, kGuardMs);
            run.everyViewNames(kWorking, kOther);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(run.homeText("loadingText"), doing);
            run.control->cancelModelLoad();
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kGuardMs);
            QTRY_VERIFY_WITH_TIMEOUT(!run.control->isModelLoading(), kGuardMs);
            run.everyViewNames(kWorking);
            if (QTest::currentTestFailed()) return;
            QVERIFY(!run.windowShows("pendingModel"));
            dictatesWithTheWorkingModel(run);
            if (QTest::currentTestFailed()) return;
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!run.control->isModelLoading(), kGuardMs);
        for (const auto& message : said)
            QVERIFY2(!message.first().toString().contains("ownload"),
                qPrintable(message.first().toString()));
        // The tray hears of the end a turn later.
        QTRY_COMPARE_WITH_TIMEOUT(AppDelegate::shownTitle(load), QString("Model Loaded"), kGuardMs);
        run.everyViewNames(kOther);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!run.windowShows("pendingModel"));
    }

    // A pick made right after the start's load is not undone by anything of that load that
    // comes later: it can be loaded from the tray.
    void aPickDuringTheStartsLoadCanBeLoadedFromTheTray()
    {
        QTemporaryDir home;
        LocalHttpServer host;
        QVERIFY(host.listen());
        const QByteArray model = m_model;
        host.setFallback([model](const auto&) { return Response { 200, model }; });
        QVERIFY(prepareHome(home.path()));
        Run run(home.path(), host.url("/"));
        if (QTest::currentTestFailed()) return;
        run.pickInTray(kOther);
        run.dictation->clock.advance(std::chrono::milliseconds(600));
        QApplication::processEvents();
        QAction* load = run.delegate->loadModelItem();
        QCOMPARE(AppDelegate::shownTitle(load), QString("Download & Load Model"));
        QVERIFY(load->isEnabled());
        QCOMPARE(AppDelegate::shownTitle(run.delegate->statusMenuItem()), displayName(kWorking));
        QSignalSpy finished(&run.dictation->whisper, &WhisperService::modelLoadFinished);
        load->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!run.control->isModelLoading(), kGuardMs);
        QCOMPARE(run.control->loadedModel(), kOther);
        QTRY_COMPARE_WITH_TIMEOUT(AppDelegate::shownTitle(load), QString("Model Loaded"), kGuardMs);
        run.everyViewNames(kOther);
        if (QTest::currentTestFailed()) return;
    }

    // While one model downloads, the user picks another in the tray and loads it: the load
    // item offers it, the running download gives way, and the new pick is what loads, is
    // named and is stored.
    void aPickLoadedFromTheTrayDuringAnotherLoadTakesOver()
    {
        constexpr auto kThird = WhisperModelVariant::baseEn;
        QTemporaryDir home;
        LocalHttpServer host;
        QVERIFY(host.listen());
        // The download never answers: it runs until something ends it.
        host.setFallback([](const auto&) {
            return Response { 200, {}, {}, Response::Behaviour::neverAnswer };
        });
        QVERIFY(prepareHome(home.path()));
        const QString third = home.path() + "/Models/" + modelName(kThird);
        QVERIFY(QDir().mkpath(third));
        QFile file(third + u'/' + platform::WhisperModelFile::fileNameFor(modelName(kThird)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_model), m_model.size());
        file.close();

        Run run(home.path(), host.url("/"));
        if (QTest::currentTestFailed()) return;
        run.change("tray", kOther);
        QTRY_COMPARE_WITH_TIMEOUT(host.requests.size(), 1, kGuardMs);
        QVERIFY(run.control->isModelLoading());
        QAction* load = run.delegate->loadModelItem();
        QCOMPARE(AppDelegate::shownTitle(load), QString("Downloading..."));

        run.pickInTray(kThird);
        QCOMPARE(AppDelegate::shownTitle(load), QString("Download & Load Model"));
        QVERIFY(load->isEnabled());
        load->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!run.control->isModelLoading(), kGuardMs);
        QCOMPARE(run.control->loadedModel(), kThird);
        QCOMPARE(run.storedChoice(), kThird);
        QCOMPARE(AppDelegate::shownTitle(load), QString("Model Loaded"));
        run.everyViewNames(kThird);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(host.requests.size(), 1);
    }

    // A change that loads is stored, and the next start loads it.
    void aChangeThatLoadsIsStored()
    {
        QTemporaryDir home;
        LocalHttpServer host;
        QVERIFY(host.listen());
        const QByteArray model = m_model;
        host.setFallback([model](const auto&) { return Response { 200, model }; });
        QVERIFY(prepareHome(home.path()));
        {
            Run run(home.path(), host.url("/"));
            if (QTest::currentTestFailed()) return;
            QSignalSpy finished(&run.dictation->whisper, &WhisperService::modelLoadFinished);
            run.change("tray", kOther);
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kGuardMs);
            QTRY_VERIFY_WITH_TIMEOUT(!run.control->isModelLoading(), kGuardMs);
            QCOMPARE(run.control->loadedModel(), kOther);
            QCOMPARE(run.storedChoice(), kOther);
        }
        Run restart(home.path(), host.url("/"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(restart.control->loadedModel(), kOther);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestModelChoiceWhisper)
#include "tst_modelchoice_whisper.moc"
