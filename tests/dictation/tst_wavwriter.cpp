#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTest>

#include "dictation/WavWriter.h"
#include "support/TinyDisk.h"

namespace {
std::atomic<int> g_unknownCloses { 0 };
}

// Every close() of this process, libsndfile's included, passes here: a close that finds no
// open descriptor means a number was closed twice, and the second time it could have been
// another thread's file.
extern "C" int close(int fd)
{
    using Close = int (*)(int);
    static const auto real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    const int result = real(fd);
    if (result != 0 && errno == EBADF) ++g_unknownCloses;
    return result;
}

class TestWavWriter : public QObject
{
    Q_OBJECT
private slots:
    // On a full disk libsndfile cannot write the header: sf_open_fd fails and closes the
    // descriptor itself.
    void fullDiskClosesTheFileOnce()
    {
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        const QString folder = disk.path() + "/Recordings";
        QVERIFY(QDir().mkpath(folder));
        disk.fill();
        g_unknownCloses = 0;
        QString error;
        const auto path
            = WavWriter::writeNew(folder, "recording", QList<float>(16000, 0.1f), &error);
        QVERIFY(!path);
        QCOMPARE(error, QString("No space left on device"));
        QCOMPARE(g_unknownCloses.load(), 0);
        QVERIFY(QDir(folder).isEmpty());

        disk.release();
        QVERIFY(WavWriter::writeNew(folder, "recording", QList<float>(16000, 0.1f), &error));
    }

    void filesArePrivate()
    {
        QTemporaryDir dir;
        QString error;
        const mode_t old = ::umask(0);
        const auto path
            = WavWriter::writeNew(dir.path(), "recording", QList<float>(16, 0.1f), &error);
        ::umask(old);
        QVERIFY2(path, qPrintable(error));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(*path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }
};

QTEST_GUILESS_MAIN(TestWavWriter)
#include "tst_wavwriter.moc"
