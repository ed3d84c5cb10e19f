#pragma once

#include <chrono>
#include <memory>

#include <QList>
#include <QObject>

#include "platform/SpeechRecognizerFactory.h"

namespace platform {
class Clock;
}

// A recogniser that answers with a set outcome, optionally after a wait on the given clock.
class FakeSpeechRecognizer : public platform::SpeechRecognizer
{
public:
    platform::RecognitionOutcome outcome;
    platform::Clock* clock = nullptr;
    std::chrono::milliseconds duration { 0 };
    QList<platform::DecodingOptions> calls;
    QList<QList<float>> samples;
    // prepare() calls, and how many transcriptions had been asked for at each.
    QList<int> preparedBefore;

    void prepare() override { preparedBefore.append(int(calls.size())); }
    QCoro::Task<platform::RecognitionOutcome> transcribe(
        QList<float> audio, platform::DecodingOptions options) override;
};

// Creations stay pending until the test finishes or fails them, in the order they were asked.
class FakeRecognizerFactory : public QObject, public platform::SpeechRecognizerFactory
{
    Q_OBJECT
public:
    struct Request
    {
        platform::RecognizerOptions options;
        std::shared_ptr<platform::CancelToken> token;
        std::shared_ptr<platform::RecognizerCreation> answer;
    };
    QList<Request> requests;

    QCoro::Task<platform::RecognizerCreation> create(
        platform::RecognizerOptions options, std::shared_ptr<platform::CancelToken> token) override;

    int pending() const;
    // Answers request `index` with a new fake recogniser, which it returns.
    std::shared_ptr<FakeSpeechRecognizer> finish(int index);
    void fail(int index, const QString& error);
    // Fails every request still waiting for its answer.
    void failPending(const QString& error);

signals:
    void answered();
    void requested();
};
