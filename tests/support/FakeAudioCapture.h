#pragma once

#include <functional>

#include <QPointer>
#include <QStringList>

#include "platform/AudioCapture.h"

// A capture that delivers what the test hands it, synchronously, on the test's thread.
class FakeAudioCapture : public platform::AudioCapture
{
    Q_OBJECT
public:
    platform::AudioInputFormat format { 16000, 1, QStringLiteral("fake 16 kHz mono float") };
    PrepareResult prepareResult = PrepareResult::ok;
    std::optional<QString> startError;
    Failure failureCause = Failure::other;
    bool holdStart = false; // start() waits for release()
    bool started = false;
    bool stopped = false;

    platform::AudioInputFormat inputFormat() const override { return format; }
    PrepareResult prepare() override { return prepareResult; }
    QCoro::Task<std::optional<QString>> start() override;
    bool isRunning() const override { return started && !stopped && !startError; }
    void stop() override { stopped = true; }
    Failure failure() const override { return failureCause; }

    // Hands a chunk to the recorder, as the capture thread would.
    void deliver(const QList<float>& samples);
    void release() { emit released(); }

signals:
    void released();
};

class FakeAudioCaptureFactory : public platform::AudioCaptureFactory
{
public:
    // Runs on every capture made; `number` counts from 1 (a start's probe comes first).
    std::function<void(FakeAudioCapture& capture, int number)> configure;
    int failAt = 0; // the creation that returns nothing
    QStringList createdFor;
    QPointer<FakeAudioCapture> last;

    std::unique_ptr<platform::AudioCapture> create(const QString& sourceName) override;
};
