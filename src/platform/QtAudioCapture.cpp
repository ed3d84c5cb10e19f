#include "platform/QtAudioCapture.h"

#include <QCoreApplication>

#include <QDebug>
#include <QMediaDevices>
#include <QPointer>
#include <QPromise>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <mutex>

#include <QCoroFuture>

#include "platform/CaptureChunker.h"
#include "platform/CaptureWorker.h"

namespace platform {

namespace {

std::optional<CaptureChunker::SampleType> sampleTypeOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return CaptureChunker::SampleType::uint8;
    case QAudioFormat::Int16:
        return CaptureChunker::SampleType::int16;
    case QAudioFormat::Int32:
        return CaptureChunker::SampleType::int32;
    case QAudioFormat::Float:
        return CaptureChunker::SampleType::float32;
    default:
        return std::nullopt;
    }
}

class QtAudioCaptureFactory : public AudioCaptureFactory
{
public:
    std::unique_ptr<AudioCapture> create(const QString& sourceName) override
    {
        if (sourceName.isEmpty())
            return std::make_unique<QtAudioCapture>(QMediaDevices::defaultAudioInput());
        // Qt's input ids are the sound server's source names.
        const QByteArray id = sourceName.toUtf8();
        for (const QAudioDevice& device : QMediaDevices::audioInputs())
            if (device.id() == id) return std::make_unique<QtAudioCapture>(device);
        return std::make_unique<QtAudioCapture>(QAudioDevice());
    }
};

} // namespace

AudioCaptureFactory& AudioCaptureFactory::system()
{
    static QtAudioCaptureFactory factory;
    return factory;
}

QtAudioCapture::QtAudioCapture(const QAudioDevice& device, QObject* parent)
    : AudioCapture(parent)
    , m_device(device)
{ }

QtAudioCapture::~QtAudioCapture()
{
    stop();
}

AudioInputFormat QtAudioCapture::inputFormat() const
{
    if (m_device.isNull()) return {};
    const QAudioFormat format = m_device.preferredFormat();
    QString description;
    QDebug(&description).nospace() << format;
    return { double(format.sampleRate()), format.channelCount(), description };
}

AudioCapture::PrepareResult QtAudioCapture::prepare()
{
    QAudioFormat target;
    target.setSampleRate(int(kTargetSampleRate));
    target.setChannelCount(1);
    target.setSampleFormat(QAudioFormat::Float);
    if (!target.isValid()) return PrepareResult::targetFormatFailed;

    const QAudioFormat native = m_device.preferredFormat();
    if (m_device.isFormatSupported(target)) {
        m_openFormat = target;
        m_chunker = std::make_unique<CaptureChunker>(
            CaptureChunker::Format { kTargetSampleRate, 1, CaptureChunker::SampleType::float32 },
            double(native.sampleRate()));
    } else {
        const auto type = sampleTypeOf(native.sampleFormat());
        if (!type) return PrepareResult::converterFailed;
        m_openFormat = native;
        m_chunker = std::make_unique<CaptureChunker>(
            CaptureChunker::Format { double(native.sampleRate()), native.channelCount(), *type },
            double(native.sampleRate()));
    }
    if (!m_chunker->isValid()) {
        m_chunker.reset();
        return PrepareResult::converterFailed;
    }
    return PrepareResult::ok;
}

QCoro::Task<std::optional<QString>> QtAudioCapture::start()
{
    if (!m_chunker || m_worker || m_stopped)
        co_return QStringLiteral("The capture is not prepared");

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("QuillmarCapture"));
    m_worker = new CaptureWorker(m_device, m_openFormat, std::move(m_chunker));
    m_worker->moveToThread(m_thread);
    // Both end themselves once the thread has finished; nobody waits for it.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    connect(
        m_worker, &CaptureWorker::chunkReady, this, &QtAudioCapture::onChunk, Qt::QueuedConnection);
    m_thread->start();

    // The first answer counts: the audio thread's, or the time limit's when the sound server
    // stops answering (a stopped or hung server leaves QAudioSource::start waiting for good).
    // A start given up on ends its source later: shutDown() queues behind the waiting call.
    struct Answer
    {
        std::mutex mutex;
        bool given = false;
        QPromise<QString> promise;
        // Set and read on this thread only.
        bool timedOut = false;
    };
    auto answer = std::make_shared<Answer>();
    answer->promise.start();
    const QFuture<QString> started = answer->promise.future();
    const auto give = [answer](const QString& text) {
        const std::lock_guard lock(answer->mutex);
        if (answer->given) return false;
        answer->given = true;
        answer->promise.addResult(text);
        answer->promise.finish();
        return true;
    };
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, give] { give(worker->begin()); }, Qt::QueuedConnection);
    // No context object: a caller still waits after this capture is gone.
    QTimer::singleShot(kStartTimeout, [give, answer] {
        if (give(QStringLiteral("The sound server did not answer"))) answer->timedOut = true;
    });

    QPointer<QtAudioCapture> self(this);
    const QString error = co_await started;
    if (!self) co_return error.isEmpty() ? QStringLiteral("The capture was closed") : error;
    if (m_stopped) co_return QStringLiteral("The capture was stopped");
    if (!error.isEmpty()) {
        // A worker that never answered is still inside the sound library.
        shutDown(/*waitForTheSource=*/!answer->timedOut);
        co_return error;
    }
    m_running = true;
    co_return std::nullopt;
}

void QtAudioCapture::stop()
{
    // The audio thread still holds part of a chunk, and chunks it has sent may still be
    // queued here: both are the last words of a dictation. Take them before stopping; the
    // wait is for the audio thread's next turn only.
    if (m_worker && m_running) {
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { worker->drain(); }, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    m_stopped = true;
    m_running = false;
    shutDown();
}

void QtAudioCapture::shutDown(bool waitForTheSource)
{
    if (!m_worker) return;
    disconnect(m_worker, nullptr, this, nullptr);
    auto ended = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, ended] {
            worker->end();
            ended->release();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // The next capture may start right after this one (the diagnostics' two tests, one
    // dictation after another): it would be refused while this source is still open. The
    // audio thread's next turn closes it; one stuck in the sound library is not waited for.
    if (waitForTheSource) ended->tryAcquire(1, int(kShutDownWait.count()));
    m_worker = nullptr;
    m_thread = nullptr;
}

void QtAudioCapture::onChunk(const QList<float>& samples)
{
    if (!m_stopped) emit chunkCaptured(samples);
}

} // namespace platform
