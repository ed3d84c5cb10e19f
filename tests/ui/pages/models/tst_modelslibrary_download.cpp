#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "TestModelWriter.h"
#include "dictation/TranscriptionViewModelControl.h"
#include "models/ModelCatalogue.h"
#include "platform/ModelDownloader.h"
#include "platform/WhisperModelFile.h"
#include "platform/WhisperRecognizerFactory.h"
#include "support/DictationRig.h"
#include "support/LocalHttpServer.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/models/CurrentModelSection.h"
#include "ui/pages/models/ModelCard.h"
#include "ui/pages/models/ModelsGridSection.h"
#include "ui/pages/models/ModelsLibraryView.h"

using namespace std::chrono_literals;
using Response = LocalHttpServer::Response;
using Phase = CurrentModelSection::Phase;

namespace {

// The page on the real view model, speech service, recogniser factory and downloader, with a
// loopback model host and the fake clock of the dictation rig.
struct Rig
{
    QTemporaryDir models;
    LocalHttpServer server;
    std::unique_ptr<platform::ModelDownloader> downloader;
    std::unique_ptr<platform::WhisperRecognizerFactory> factory;
    std::unique_ptr<DictationRig> dictation;
    std::unique_ptr<TranscriptionViewModelControl> control;
    std::unique_ptr<ModelsLibraryView> page;

    explicit Rig(Response response)
    {
        server.listen();
        server.setFallback([response](const auto&) { return response; });
        downloader = std::make_unique<platform::ModelDownloader>(server.url("/"));
        factory = std::make_unique<platform::WhisperRecognizerFactory>(*downloader, models.path());
        DictationRig::Options options;
        options.recognizerFactory = factory.get();
        options.modelsFolder = models.path();
        dictation = std::make_unique<DictationRig>(options);
        control = std::make_unique<TranscriptionViewModelControl>(
            std::move(dictation->vm), *dictation->devices);
        page = std::make_unique<ModelsLibraryView>(*control, dictation->settings);
        page->resize(760, 900);
        page->show();
    }
    CurrentModelSection* section() const { return page->currentModelSection(); }
    QString text(const char* name) const
    {
        return section()->findChild<StyledLabel*>(name)->text();
    }
    void choose(WhisperModelVariant variant)
    {
        auto* card = page->gridSection()->card(variant);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
    }
    // Nothing of the model is left: no folder for it and no partial file anywhere.
    bool leftNoModel(WhisperModelVariant variant) const
    {
        if (QFileInfo::exists(models.filePath(modelName(variant)))) return false;
        QDirIterator files(models.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        return !files.hasNext();
    }
};

QByteArray payload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131) >> 3);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(LocalHttpServer::Response)

class TestModelsLibraryDownload : public QObject
{
    Q_OBJECT
private slots:
    // A download that takes its time shows its progress and can be cancelled; the cancel
    // leaves no partial file and is not called a failure.
    void downloadShowsProgressAndCancels()
    {
        Rig rig({ 200, {}, {}, Response::Behaviour::neverAnswer });
        rig.choose(WhisperModelVariant::baseEn);
        QCOMPARE(rig.dictation->settings.selectedModel(), WhisperModelVariant::baseEn);
        QTRY_COMPARE(rig.server.requests.size(), 1);
        QCOMPARE(rig.server.requests[0].path,
            "/" + platform::WhisperModelFile::fileNameFor("base.en").toUtf8());
        QCOMPARE(rig.section()->currentStatus().phase, Phase::loading);
        QVERIFY(!rig.section()->findChild<QWidget*>("progressPercent")->isVisible());
        for (int tick = 0; tick < 3; ++tick)
            rig.dictation->clock.advance(500ms);
        QCOMPARE(rig.text("progressPercent"), QString("6%"));
        QCOMPARE(rig.text("loadingText"), QString("Base (English): Downloading model files..."));
        QCOMPARE(rig.text("loadingPatience"), QString("The download may take several minutes"));
        QVERIFY(!rig.page->gridSection()->card(WhisperModelVariant::baseEn)->isSelectable());
        QVERIFY(!rig.page->gridSection()->card(WhisperModelVariant::tiny)->isSelectable());

        QTest::mouseClick(rig.section()->findChild<QPushButton*>("cancelLoad"), Qt::LeftButton);
        QCOMPARE(rig.section()->currentStatus().phase, Phase::idle);
        QTRY_VERIFY(rig.leftNoModel(WhisperModelVariant::baseEn));
        QTest::qWait(50);
        QCOMPARE(rig.section()->currentStatus().phase, Phase::idle);
        QCOMPARE(rig.section()->currentStatus().errorText, QString());
        QVERIFY(rig.section()->findChild<QPushButton*>("loadButton")->isVisible());
        QVERIFY(rig.page->gridSection()->card(WhisperModelVariant::tiny)->isSelectable());
        QVERIFY(rig.leftNoModel(WhisperModelVariant::baseEn));
    }

    void failedDownloadSaysWhatFailed_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("reason");
        QTest::newRow("404") << Response { 404, "Entry not found" } << "HTTP 404";
        QTest::newRow("dropped connection") << Response { 200, payload(64 * 1024), {},
            Response::Behaviour::dropAfterHeaders, 1 << 20 }
                                            << "The download of";
        QTest::newRow("not a model")
            << Response { 200, payload(256 * 1024) } << "not a usable Whisper";
    }
    void failedDownloadSaysWhatFailed()
    {
        QFETCH(Response, response);
        QFETCH(QString, reason);
        Rig rig(response);
        rig.choose(WhisperModelVariant::tiny);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.control->isModelLoading(), 20000);
        QCOMPARE(rig.section()->currentStatus().phase, Phase::idle);
        const QString shown = rig.text("loadError");
        QVERIFY2(shown.startsWith("Failed to load model: ") && shown.contains(reason),
            qPrintable(shown));
        QVERIFY(rig.section()->findChild<QWidget*>("loadError")->isVisible());
        QVERIFY(rig.leftNoModel(WhisperModelVariant::tiny));
        // A new load clears the failure.
        QTest::mouseClick(rig.section()->findChild<QPushButton*>("loadButton"), Qt::LeftButton);
        QCOMPARE(rig.section()->currentStatus().errorText, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.control->isModelLoading(), 20000);
    }

    // A model that must be downloaded is fetched while the loaded one keeps working; a failed
    // download leaves that model loaded, and the page says so.
    void failedDownloadKeepsTheLoadedModel()
    {
        Rig rig({ 404, "Entry not found" });
        const QString onDisk = rig.models.filePath(
            "tiny/" + platform::WhisperModelFile::fileNameFor(QStringLiteral("tiny")));
        QVERIFY(QDir().mkpath(QFileInfo(onDisk).path()));
        const std::string error = testmodel::write(testmodel::mini(), onDisk.toStdString());
        QVERIFY2(error.empty(), error.c_str());
        rig.choose(WhisperModelVariant::tiny);
        QTRY_VERIFY_WITH_TIMEOUT(rig.control->isReady(), 30000);
        QVERIFY(rig.server.requests.isEmpty());

        rig.choose(WhisperModelVariant::baseEn);
        QVERIFY(rig.control->isModelLoading());
        // The last load's "Model loaded successfully!" stood under the new model's name until
        // the download began.
        QCOMPARE(rig.text("loadingText"),
            QString("Base (English): Preparing to download Base (English)..."));
        QVERIFY(rig.control->isModelLoaded());
        QCOMPARE(rig.control->loadedModel(), WhisperModelVariant::tiny);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.control->isModelLoading(), 20000);
        QCOMPARE(rig.server.requests.size(), 1);
        QVERIFY(rig.control->isModelLoaded());
        QCOMPARE(rig.control->loadedModel(), WhisperModelVariant::tiny);
        QCOMPARE(rig.section()->currentStatus().phase, Phase::ready);
        QCOMPARE(rig.text("statusHeadline"), QString("Tiny (Multilingual)"));
        const QString shown = rig.text("loadError");
        QVERIFY2(shown.startsWith("Failed to load model: ") && shown.contains("HTTP 404")
                && shown.endsWith("Still using Tiny (Multilingual)."),
            qPrintable(shown));
        QVERIFY(rig.section()->findChild<QWidget*>("loadError")->isVisible());
        QVERIFY(!QFileInfo::exists(rig.models.filePath("base.en")));
        // Every view names the model in use: the card's badges, the chosen card, the stored
        // choice (a restart loads it), and no error state while dictation works.
        QCOMPARE(
            rig.section()->currentStatus().speedBadge, modelSpeedLabel(WhisperModelVariant::tiny));
        QCOMPARE(rig.dictation->settings.selectedModel(), WhisperModelVariant::tiny);
        QVERIFY(!rig.control->state().isError());
        MemorySecretStore secrets;
        UserSettings restarted(rig.dictation->store, secrets);
        QCOMPARE(restarted.selectedModel(), WhisperModelVariant::tiny);
    }

    // A model file on disk that the engine refuses: the text named no model, and sent the user
    // who reads it on the Models page to the Models page. It names the model picked; the page
    // points below, to the models to choose, while the notification names the page.
    void refusedModelFileIsNamed()
    {
        Rig rig({ 404, "Entry not found" });
        const QString onDisk = rig.models.filePath(
            "small/" + platform::WhisperModelFile::fileNameFor(QStringLiteral("small")));
        QVERIFY(QDir().mkpath(QFileInfo(onDisk).path()));
        QFile garbage(onDisk);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        QCOMPARE(garbage.write(payload(64 * 1024)), 64 * 1024);
        garbage.close();
        rig.choose(WhisperModelVariant::small);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.control->isModelLoading(), 20000);
        QVERIFY(rig.server.requests.isEmpty());
        QCOMPARE(rig.text("loadError"),
            QString("Failed to load model: The model file of Small (Multilingual) cannot be used. "
                    "Choose or download another model below."));
        QVERIFY(rig.section()->findChild<QWidget*>("loadError")->isVisible());
        const auto& posted = rig.dictation->notificationCenter.posted;
        QVERIFY(!posted.isEmpty());
        QCOMPARE(posted.last().body,
            QString("Failed to load model: The model file of Small (Multilingual) cannot be used. "
                    "Choose or download another model on the Models page."));
    }

    // A real model file from the host is loaded, and the page says which one is ready.
    void downloadedModelBecomesReady()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("mini.bin");
        const std::string error = testmodel::write(testmodel::mini(), path.toStdString());
        QVERIFY2(error.empty(), error.c_str());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        Rig rig({ 200, file.readAll() });
        rig.choose(WhisperModelVariant::tiny);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.control->isModelLoading(), 30000);
        QCOMPARE(rig.section()->currentStatus().phase, Phase::ready);
        QCOMPARE(rig.text("statusHeadline"), QString("Tiny (Multilingual)"));
        QCOMPARE(rig.page->gridSection()->card(WhisperModelVariant::tiny)->currentMark(),
            ModelCard::Mark::loaded);
        QVERIFY(QFileInfo::exists(rig.models.filePath("tiny")));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestModelsLibraryDownload)
#include "tst_modelslibrary_download.moc"
