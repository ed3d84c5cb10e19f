/*
 * Gives tests recognisers and a factory they drive by hand: transcribe records its input and
 * answers with the set outcome, while create parks each request with a shared answer slot that
 * finish, fail or failPending fill, waking the waiting coroutine through the answered signal.
 */
#include "support/FakeSpeechRecognizer.h"

#include <QCoroSignal>

#include "platform/Clock.h"

QCoro::Task<platform::RecognitionOutcome> FakeSpeechRecognizer::transcribe(
    QList<float> audio, platform::DecodingOptions options)
{
    calls.append(options);
    samples.append(audio);
    // Taken before any wait, so changing outcome during the sleep does not change this answer.
    const platform::RecognitionOutcome answer = outcome;
    if (clock && duration.count() > 0) co_await clock->sleep(duration);
    co_return answer;
}

QCoro::Task<platform::RecognizerCreation> FakeRecognizerFactory::create(
    platform::RecognizerOptions options, std::shared_ptr<platform::CancelToken> token)
{
    auto answer = std::make_shared<platform::RecognizerCreation>();
    requests.append({ options, token, answer });
    emit requested();
    // answered is emitted for any request, so each waiter loops until its own slot holds a
    // recogniser or an error.
    while (!answer->recognizer && answer->error.isEmpty())
        co_await qCoro(this, &FakeRecognizerFactory::answered);
    // A copy: QCoro's return_value moves from any non-const lvalue, and the test still
    // reads this answer.
    const platform::RecognizerCreation result = *answer;
    co_return result;
}

int FakeRecognizerFactory::pending() const
{
    // A request counts as pending while its slot has neither a recogniser nor an error.
    int count = 0;
    for (const auto& request : requests)
        if (!request.answer->recognizer && request.answer->error.isEmpty()) ++count;
    return count;
}

std::shared_ptr<FakeSpeechRecognizer> FakeRecognizerFactory::finish(int index)
{
    auto recognizer = std::make_shared<FakeSpeechRecognizer>();
    requests[index].answer->recognizer = recognizer;
    emit answered();
    return recognizer;
}

void FakeRecognizerFactory::fail(int index, const QString& error)
{
    requests[index].answer->error = error;
    emit answered();
}

void FakeRecognizerFactory::failPending(const QString& error)
{
    for (const auto& request : requests)
        if (!request.answer->recognizer && request.answer->error.isEmpty())
            request.answer->error = error;
    emit answered();
}
