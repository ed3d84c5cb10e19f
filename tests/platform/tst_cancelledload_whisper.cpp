#include <malloc.h>

#include <cstdio>
#include <cstring>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <whisper.h>

#include "TestModelWriter.h"
#include "platform/CancelToken.h"
#include "platform/WhisperRecognizer.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (its header is not installed here).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// What the process's allocator holds for it now. The sanitizer's allocator replaces malloc's,
// which then counts nothing.
qint64 heldBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// The engine logs its weights' buffer once it is allocated and before a tensor is read:
// cancelling there lands in the middle of the load every time, not by timing.
struct CancelAtWeights
{
    platform::CancelToken* token = nullptr;
    int cancels = 0;

    static void log(ggml_log_level, const char* text, void* data)
    {
        std::fputs(text, stderr);
        auto* self = static_cast<CancelAtWeights*>(data);
        if (self->token && std::strstr(text, "total size")) {
            self->token->cancel();
            ++self->cancels;
        }
    }
};

} // namespace

// A load cancelled while the app keeps running (a newer model picked, the load cancelled)
// gives back all it took: the engine drops a model whose read it cut short without freeing
// the weights, so a cancel must not cut the read.
class TestCancelledLoadWhisper : public QObject
{
    Q_OBJECT
private slots:
    void aCancelledLoadGivesItsMemoryBack()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/mini.bin";
        const std::string written = testmodel::write(testmodel::mini(), path.toStdString());
        QVERIFY2(written.empty(), written.c_str());
        const qint64 modelBytes = QFileInfo(path).size();
        QString error;
        // The first load sets up what the engine keeps for the process (its logger among it).
        QVERIFY2(platform::WhisperRecognizer::load(path, {}, &error), qPrintable(error));

        CancelAtWeights hook;
        whisper_log_set(CancelAtWeights::log, &hook);
        const qint64 before = heldBytes();
        constexpr int kLoads = 5;
        for (int i = 0; i < kLoads; ++i) {
            platform::CancelToken token;
            hook.token = &token;
            QVERIFY(!platform::WhisperRecognizer::load(path, {}, &error, &token));
            hook.token = nullptr;
            QCOMPARE(error, QString("cancelled"));
        }
        const qint64 grown = heldBytes() - before;
        whisper_log_set(nullptr, nullptr);
        QCOMPARE(hook.cancels, kLoads);
        qInfo("%lld bytes held after %d cancelled loads", grown, kLoads);
        // Leaked, each load keeps about the file's size; what the engine keeps anyway is small.
        QVERIFY2(grown < modelBytes,
            qPrintable(QStringLiteral("%1 bytes held after %2 cancelled loads of a %3-byte model")
                           .arg(grown)
                           .arg(kLoads)
                           .arg(modelBytes)));
    }
};

QTEST_GUILESS_MAIN(TestCancelledLoadWhisper)
#include "tst_cancelledload_whisper.moc"
