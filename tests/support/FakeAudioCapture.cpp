/*
 * Implements the fake capture's start, which can wait for release() and then reports startError,
 * its gated chunk delivery, and the factory that counts creations.
 */
#include "support/FakeAudioCapture.h"

#include <QCoroSignal>

QCoro::Task<std::optional<QString>> FakeAudioCapture::start()
{
    // Only a released() emitted after this suspension resumes the start.
    if (holdStart) co_await qCoro(this, &FakeAudioCapture::released);
    started = true;
    co_return startError;
}

void FakeAudioCapture::deliver(const QList<float>& samples)
{
    if (!stopped) emit chunkCaptured(samples);
}

std::unique_ptr<platform::AudioCapture> FakeAudioCaptureFactory::create(const QString& sourceName)
{
    createdFor.append(sourceName);
    const int number = int(createdFor.size());
    // Creation numbers start at 1, so failAt 0 never fails. A failed creation leaves `last`
    // unchanged.
    if (number == failAt) return nullptr;
    auto capture = std::make_unique<FakeAudioCapture>();
    if (configure) configure(*capture, number);
    last = capture.get();
    return capture;
}
