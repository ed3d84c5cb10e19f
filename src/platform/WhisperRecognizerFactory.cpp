/*
 * Builds whisper.cpp recognisers from a model name: it finds the model file under the models
 * folder, downloads it when it is absent, then loads it and optionally warms it up on a
 * QtConcurrent worker that the coroutine awaits. A shared Loaded record carries the recogniser
 * made by the download's verification load into the worker, so a fresh download is loaded only
 * once. Each load shares the factory's stop token, which stopAll cancels, while each call's own
 * token cancels just that creation. Failures come back as a RecognizerCreation with a message, and
 * fileRefused marks a model the engine would not take.
 */
#include "platform/WhisperRecognizerFactory.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent>

#include <QCoroFuture>

#include "platform/Log.h"
#include "platform/WhisperModelFile.h"
#include "platform/ThreadWaitPolicy.h"
#include "platform/WhisperRecognizer.h"

namespace platform {
namespace {

// What the worker hands back to the coroutine. fileRefused is set only when a load ended without a
// recogniser for a reason other than a cancel.
struct Loaded
{
    std::shared_ptr<WhisperRecognizer> recognizer;
    QString error;
    bool fileRefused = false;
};

} // namespace

WhisperRecognizerFactory::WhisperRecognizerFactory(
    ModelDownloader& downloader, const QString& modelsFolder, int threads)
    : m_downloader(downloader)
    , m_modelsFolder(modelsFolder)
    , m_threads(threads)
{ }

QString WhisperRecognizerFactory::defaultModelsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillmar/Models");
}

QString WhisperRecognizerFactory::modelPath(const QString& modelName) const
{
    // For example, folder "/m" and model "base" give "/m/base/" followed by
    // WhisperModelFile::fileNameFor("base").
    return m_modelsFolder + u'/' + modelName + u'/' + WhisperModelFile::fileNameFor(modelName);
}

void WhisperRecognizerFactory::stopAll()
{
    // Every LoadOptions built by create holds this same token, so cancelling it ends running loads
    // and later calls of every recogniser made here.
    m_stop->cancel();
}

QCoro::Task<RecognizerCreation> WhisperRecognizerFactory::create(
    RecognizerOptions options, std::shared_ptr<CancelToken> token)
{
    // A null token becomes a fresh one that nothing cancels, so the code below can always
    // dereference it.
    if (!token) token = std::make_shared<CancelToken>();
    const QString path = modelPath(options.modelName);
    const WhisperRecognizer::LoadOptions loadOptions { options.useGPU, m_threads,
        readCpuCompetition, m_stop };
    // A download is checked by loading it; that load is kept rather than done twice.
    auto loaded = std::make_shared<Loaded>();

    if (!QFileInfo::exists(path)) {
        if (!options.download)
            co_return RecognizerCreation { nullptr,
                QStringLiteral("The model file %1 is missing").arg(path) };
        // Runs on the downloaded part file. An empty return accepts the download, and a success
        // leaves the recogniser in `loaded` for the worker to reuse.
        const ModelDownloader::Verifier verify
            = [loaded, loadOptions, token](const QString& partPath) {
                  loaded->recognizer
                      = WhisperRecognizer::load(partPath, loadOptions, &loaded->error, token.get());
                  return loaded->recognizer ? QString() : loaded->error;
              };
        const auto download
            = co_await m_downloader.download(WhisperModelFile::fileNameFor(options.modelName), path,
                token, verify, options.maxDownloadBytes);
        if (download.cancelled) co_return RecognizerCreation { nullptr, kWhisperCancelled };
        if (!download.ok) co_return RecognizerCreation { nullptr, download.error };
    }
    // Catches a cancel that came after the download ended, or while the file was already present.
    if (token->isCancelled()) co_return RecognizerCreation { nullptr, kWhisperCancelled };

    const bool prewarm = options.prewarm;
    // g++ 12 destroys the captures twice when a capturing lambda sits in a co_await
    // expression: the work is started first and awaited on its own line.
    auto work = QtConcurrent::run([path, loadOptions, loaded, token, prewarm] {
        // Queued behind other work, this may start after a cancel or after the quit began.
        if (token->isCancelled() || loadOptions.stop->isCancelled())
            return Loaded { nullptr, kWhisperCancelled };
        // A copy of the shared record; its recogniser is non-null only when the download's
        // verification loaded it.
        Loaded out = *loaded;
        if (!out.recognizer) {
            out.recognizer = WhisperRecognizer::load(path, loadOptions, &out.error, token.get());
            // A cancelled load is returned as it is: it is not logged and not marked as a refused
            // file.
            if (out.error == kWhisperCancelled) return out;
            if (!out.recognizer) {
                // The path and the engine's reason are for the log; the user reads what to do.
                logBoth(QStringLiteral("[WhisperRecognizer] The model file %1 cannot be used: %2")
                            .arg(path, out.error));
                out.error = QStringLiteral("The model file cannot be used. Choose or download "
                                           "another model on the Models page.");
                out.fileRefused = true;
                return out;
            }
        }
        // The load may finish even though the token was cancelled during it. Dropping the
        // recogniser here frees the model.
        if (token->isCancelled()) return Loaded { nullptr, kWhisperCancelled };
        if (prewarm) {
            logOut(QStringLiteral("[WhisperRecognizer] Warming up %1").arg(path));
            // A failed or cancelled warm-up drops the recogniser, and warmUp leaves its reason in
            // out.error.
            if (!out.recognizer->warmUp(token.get(), &out.error)) out.recognizer.reset();
        }
        return out;
    });
    const Loaded result = co_await work;
    if (!result.recognizer)
        co_return RecognizerCreation { nullptr, result.error, result.fileRefused };
    // 0 means each call chooses its own count, which the log describes in words instead of a
    // number.
    const int threads = result.recognizer->threadCount();
    logOut(QStringLiteral("[WhisperRecognizer] Loaded %1 with %2 (%3)")
               .arg(path,
                   threads > 0 ? QStringLiteral("%1 threads").arg(threads)
                               : QStringLiteral(
                                   "a thread per physical core of its CPUs that others leave free"),
                   ThreadWaitPolicy::inEffect()));
    co_return RecognizerCreation { result.recognizer, {} };
}

} // namespace platform
