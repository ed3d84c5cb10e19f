#pragma once

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "platform/SecretStore.h"

// An in-memory secret store; answers on the next event-loop turn like the real one.
class MemorySecretStore : public platform::SecretStore
{
public:
    QMap<QString, QString> entries;
    bool available = true;
    // Every request, as "read <key>", "write <key>" or "remove <key>".
    QStringList calls;

private:
    // Pending answers die with the store.
    QObject m_context;

public:
    void read(const QString& key, ReadCallback done) override
    {
        calls.append(QStringLiteral("read ") + key);
        QTimer::singleShot(0, &m_context, [this, key, done] {
            if (!available) return done(std::nullopt, QStringLiteral("No secret service"));
            if (!entries.contains(key)) return done(std::nullopt, QString());
            done(entries.value(key), QString());
        });
    }
    void write(const QString& key, const QString& value, DoneCallback done) override
    {
        calls.append(QStringLiteral("write ") + key);
        if (available) entries.insert(key, value);
        QTimer::singleShot(0, &m_context, [this, done] {
            if (done) done(available, available ? QString() : QStringLiteral("No secret service"));
        });
    }
    void remove(const QString& key, DoneCallback done) override
    {
        calls.append(QStringLiteral("remove ") + key);
        if (available) entries.remove(key);
        QTimer::singleShot(0, &m_context, [this, done] {
            if (done) done(available, available ? QString() : QStringLiteral("No secret service"));
        });
    }
};
