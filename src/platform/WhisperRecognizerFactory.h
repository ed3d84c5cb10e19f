#pragma once

#include <QString>

#include "platform/ModelDownloader.h"
#include "platform/SpeechRecognizerFactory.h"

namespace platform {

// Recognisers on whisper.cpp. A model lives at "<models>/<model name>/<file>"; an absent one
// is downloaded first. Loading and the warm-up run on a worker thread.
class WhisperRecognizerFactory : public SpeechRecognizerFactory
{
public:
    WhisperRecognizerFactory(
        ModelDownloader& downloader, const QString& modelsFolder, int threads = 0);

    // "$XDG_DATA_HOME/Quillmar/Models"
    static QString defaultModelsFolder();
    QString modelPath(const QString& modelName) const;

    QCoro::Task<RecognizerCreation> create(
        RecognizerOptions options, std::shared_ptr<CancelToken> token) override;
    void stopAll() override;

private:
    // Cancelled when the process quits; every load and recogniser of this factory polls it.
    std::shared_ptr<CancelToken> m_stop = std::make_shared<CancelToken>();
    ModelDownloader& m_downloader;
    QString m_modelsFolder;
    int m_threads;
};

} // namespace platform
