#pragma once

#include <functional>
#include <memory>

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include "platform/CancelToken.h"
#include "platform/Clock.h"

namespace platform {

// Fetches speech-model files over HTTPS. A file is written to "<models>/<file>.part" and moved
// to its destination only when it is complete and checked, so the destination's folder exists
// only for finished downloads. Two downloads to one destination take turns; the second finds
// the first's file in place.
class ModelDownloader : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        bool ok = false;
        bool cancelled = false;
        QString error;
    };
    // Runs on a worker thread with the finished ".part" file; returns why it is unusable, or
    // an empty string.
    using Verifier = std::function<QString(const QString& path)>;

    // The product's model repository; tests give a loopback address.
    static QUrl defaultBaseUrl();
    explicit ModelDownloader(const QUrl& baseUrl = defaultBaseUrl(), QObject* parent = nullptr);
    // The clock times the minimum-speed check.
    ModelDownloader(const QUrl& baseUrl, Clock& clock, QObject* parent = nullptr);

    // Downloads `<base>/<fileName>` to `destination` (".../<model name>/<fileName>").
    // `maxBytes` (0: none) bounds the file: a server that announces or sends more is refused,
    // also when it gives no length.
    QCoro::Task<Result> download(QString fileName, QString destination,
        std::shared_ptr<CancelToken> token = {}, Verifier verify = {}, qint64 maxBytes = 0);

    static QString partPathFor(const QString& destination);

signals:
    // Bytes so far and in all (-1 while unknown); at most once per whole percent.
    void progress(const QString& fileName, qint64 received, qint64 total);

private:
    QCoro::Task<Result> fetch(const QString& fileName, const QString& destination,
        const std::shared_ptr<CancelToken>& token, const Verifier& verify, qint64 maxBytes);

    QUrl m_baseUrl;
    Clock& m_clock;
    QNetworkAccessManager m_network;
};

} // namespace platform
