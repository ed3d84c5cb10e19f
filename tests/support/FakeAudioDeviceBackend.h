/*
 * Fakes the audio device backend with public fields that every query reads. While disconnected,
 * the source list and the default read empty, but the fields keep their values. setDefaultSource
 * logs each call and answers at once with a ready future. Listeners hear of changes only through
 * announce(), not when a test edits the fields.
 */
#pragma once

#include <QStringList>

#include "platform/AudioDeviceBackend.h"

// A sound server in memory. Tests set its sources and default and call announce() for a notice.
class FakeAudioDeviceBackend : public platform::AudioDeviceBackend
{
public:
    bool connected = true;
    QString error;
    QList<platform::AudioSourceInfo> sourceList;
    std::optional<QString> defaultName;
    bool setDefaultSucceeds = true;
    QStringList setDefaultCalls;

    static platform::AudioSourceInfo source(
        const QString& name, const QString& description, quint32 index, bool isMonitor = false)
    {
        return { name, description, index, isMonitor };
    }

    bool isConnected() const override { return connected; }
    QString lastError() const override { return error; }
    QList<platform::AudioSourceInfo> sources() const override
    {
        // The list is hidden rather than cleared, so setting `connected` back restores the same
        // sources.
        return connected ? sourceList : QList<platform::AudioSourceInfo>();
    }
    std::optional<QString> defaultSource() const override
    {
        return connected ? defaultName : std::nullopt;
    }
    QFuture<platform::SetDefaultOutcome> setDefaultSource(const QString& name) override
    {
        setDefaultCalls.append(name);
        // On refusal the previous default stays in place and the outcome carries an error text; on
        // success the text is empty.
        if (setDefaultSucceeds) defaultName = name;
        return QtFuture::makeReadyFuture(platform::SetDefaultOutcome {
            setDefaultSucceeds, setDefaultSucceeds ? QString() : QStringLiteral("Access denied") });
    }
    void announce() { emit sourcesChanged(); }
};
