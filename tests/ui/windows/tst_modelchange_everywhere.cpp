#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include "dictation/TranscriptionViewModelControl.h"
#include "settings/LaunchAtLogin.h"
#include "support/DictationRig.h"
#include "support/FakeAudioQuickCheck.h"
#include "support/FakeLoginItem.h"
#include "support/LogCapture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/home/HomeView.h"
#include "ui/pages/models/CurrentModelSection.h"
#include "ui/pages/models/ModelsLibraryView.h"
#include "ui/windows/SettingsView.h"

namespace {

// The speech service's load path as the application hands it to the settings window.
QCoro::Task<std::optional<QString>> loadThrough(
    WhisperService& whisper, WhisperModelVariant variant)
{
    const auto error = co_await whisper.loadModel(variant);
    if (error) co_return error->errorDescription();
    co_return std::nullopt;
}

// Home, the Models page and the settings window over one real view model and speech service,
// whose recogniser creations the test answers.
struct Rig
{
    DictationRig dictation;
    FakeAudioQuickCheck audioCheck;
    FakeLoginItem loginItem;
    LaunchAtLogin launchAtLogin { dictation.settings, loginItem };
    std::unique_ptr<TranscriptionViewModelControl> control;
    std::unique_ptr<HomeView> home;
    std::unique_ptr<ModelsLibraryView> models;
    std::unique_ptr<SettingsView> window;

    Rig()
    {
        dictation.loadModel();
        control = std::make_unique<TranscriptionViewModelControl>(
            std::move(dictation.vm), *dictation.devices);
        home = std::make_unique<HomeView>(
            *control, *dictation.devices, dictation.settings, dictation.pasteboard, audioCheck);
        home->resize(800, 900);
        home->show();
        models = std::make_unique<ModelsLibraryView>(*control, dictation.settings);
        models->resize(800, 900);
        models->show();
        WhisperService& whisper = dictation.whisper;
        window = std::make_unique<SettingsView>(SettingsView::Services {
            { dictation.settings, dictation.accessibility, launchAtLogin, dictation.clock,
                [&whisper](WhisperModelVariant variant) { return loadThrough(whisper, variant); },
                [&whisper](
                    WhisperModelVariant variant) { return whisper.isModelDownloaded(variant); },
                [] {}, []() -> QCoro::Task<bool> { co_return true; } },
            *dictation.ai, dictation.hotkeys, dictation.shortcuts });
        window->show();
        for (int i = 0; i < window->tabs()->count(); ++i)
            if (window->tabs()->tabText(i) == QStringLiteral("Model"))
                window->tabs()->setCurrentIndex(i);
    }

    // The user picks the next model in the settings window's list with the keyboard.
    void pickNextModelInTheWindow()
    {
        auto* list = window->findChild<QComboBox*>("selectedModel");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_COMPARE(dictation.recognizers.pending(), 1);
    }
    QString homeText(const char* name) const { return home->findChild<StyledLabel*>(name)->text(); }
    bool homeShows(const char* name) const
    {
        return home->findChild<QWidget*>(name)->isVisibleTo(home.get());
    }
};

} // namespace

// A model change made in the settings window shows on Home and on the Models page like one
// made there: the progress while it loads, its error, and the ready state after it. A change
// that fails leaves the model in use as the choice, and Home ready with it.
class TestModelChangeEverywhere : public QObject
{
    Q_OBJECT
private slots:
    void settingsWindowLoadShowsOnEveryPage()
    {
        Rig rig;
        const auto kept = *rig.control->loadedModel();
        LogCapture log;

        rig.pickNextModelInTheWindow();
        QVERIFY(rig.dictation.settings.selectedModel() != kept);
        QVERIFY(rig.control->isModelLoading());
        // The model in use stays ready and named; the new one shows as on its way.
        QCOMPARE(rig.homeText("statusTitle"), QStringLiteral("Ready"));
        QCOMPARE(rig.homeText("modelName"), displayName(kept));
        QVERIFY(rig.homeShows("loadingSection"));
        QCOMPARE(rig.homeText("loadingText"),
            QStringLiteral("Downloading %1...")
                .arg(displayName(rig.dictation.settings.selectedModel())));
        QCOMPARE(rig.models->currentModelSection()->currentStatus().phase,
            CurrentModelSection::Phase::ready);
        QVERIFY(rig.models->currentModelSection()->currentStatus().showsLoadingPanel);

        rig.dictation.recognizers.fail(
            int(rig.dictation.recognizers.requests.size()) - 1, "No network connection");
        QTRY_VERIFY(!rig.control->isModelLoading());
        const QString said = QStringLiteral("Failed to load model: No network connection. Still "
                                            "using %1.")
                                 .arg(displayName(kept));
        // The model in use stays the choice; Home is ready with it, and the failure is told
        // by the notification and on the Models page.
        QCOMPARE(rig.dictation.settings.selectedModel(), kept);
        QCOMPARE(rig.homeText("statusTitle"), QStringLiteral("Ready"));
        QVERIFY(!rig.homeShows("errorSection"));
        QCOMPARE(rig.models->currentModelSection()->currentStatus().errorText, said);
        QVERIFY(rig.dictation.notificationTitles().contains(QStringLiteral("Quillmar - Error")));
        QVERIFY(!log.text().contains(QStringLiteral("Failed to load model: Failed to load")));
        // The model it had still takes dictations.
        QCOMPARE(rig.control->loadedModel(), kept);
        QVERIFY(rig.control->isModelLoaded());

        rig.pickNextModelInTheWindow();
        QCOMPARE(rig.homeText("statusTitle"), QStringLiteral("Ready"));
        QVERIFY(rig.homeShows("loadingSection"));
        QVERIFY(!rig.homeShows("errorSection"));
        rig.dictation.recognizers.finish(int(rig.dictation.recognizers.requests.size()) - 1);
        QTRY_VERIFY(!rig.control->isModelLoading());
        QCOMPARE(rig.homeText("statusTitle"), QStringLiteral("Ready"));
        QVERIFY(!rig.homeShows("errorSection"));
        QCOMPARE(rig.control->loadedModel(), rig.dictation.settings.selectedModel());
        QCOMPARE(rig.homeText("modelName"), displayName(rig.dictation.settings.selectedModel()));
        QCOMPARE(rig.models->currentModelSection()->currentStatus().phase,
            CurrentModelSection::Phase::ready);
        QVERIFY(rig.dictation.notificationTitles().contains(QStringLiteral("Quillmar - Ready")));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestModelChangeEverywhere)
#include "tst_modelchange_everywhere.moc"
