#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace platform {

// The desktop's secret store. Calls are asynchronous; callbacks arrive on the main thread.
class SecretStore
{
public:
    using ReadCallback = std::function<void(std::optional<QString> value, QString error)>;
    using DoneCallback = std::function<void(bool ok, QString error)>;

    virtual ~SecretStore() = default;
    // A missing entry reads as no value with an empty error.
    virtual void read(const QString& key, ReadCallback done) = 0;
    virtual void write(const QString& key, const QString& value, DoneCallback done) = 0;
    virtual void remove(const QString& key, DoneCallback done) = 0;

    // The Secret Service through QtKeychain, service name "Quillmar".
    static SecretStore& system();
};

} // namespace platform
