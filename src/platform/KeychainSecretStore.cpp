/*
 * Backs SecretStore with the system keychain through QtKeychain: each call starts one asynchronous
 * job under a single service name, and its callback runs only when that job's finished signal
 * arrives.
 */
#include "platform/SecretStore.h"

#include <qt6keychain/keychain.h>

namespace platform {
namespace {

// Every secret lives under this one service; the caller's key tells entries apart.
const QString kService = QStringLiteral("Quillmar");

class KeychainSecretStore : public SecretStore
{
public:
    void read(const QString& key, ReadCallback done) override
    {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        // The job deletes itself once finished, so nothing here holds or frees it.
        job->setAutoDelete(true);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
            auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(finished);
            // A missing entry is reported as absence with an empty error string, while any other
            // failure carries the job's error string; callers tell the two apart by that string.
            if (readJob->error() == QKeychain::NoError)
                done(readJob->textData(), QString());
            else if (readJob->error() == QKeychain::EntryNotFound)
                done(std::nullopt, QString());
            else
                done(std::nullopt, readJob->errorString());
        });
        job->start();
    }

    void write(const QString& key, const QString& value, DoneCallback done) override
    {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        job->setTextData(value);
        // Never fall back to a plain-text file when no secret service runs.
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
            // An empty callback is allowed here: the write still runs and its outcome is dropped.
            if (done) done(finished->error() == QKeychain::NoError, finished->errorString());
        });
        job->start();
    }

    void remove(const QString& key, DoneCallback done) override
    {
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
            // Deleting an entry that is not there counts as success, so removing the same key
            // twice reports success both times.
            const bool ok = finished->error() == QKeychain::NoError
                || finished->error() == QKeychain::EntryNotFound;
            if (done) done(ok, finished->errorString());
        });
        job->start();
    }
};

} // namespace

SecretStore& SecretStore::system()
{
    // Built on the first call; every caller shares this one instance.
    static KeychainSecretStore store;
    return store;
}

} // namespace platform
