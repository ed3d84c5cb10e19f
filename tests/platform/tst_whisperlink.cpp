#include <QTest>

#include <whisper.h>

// Proves the pinned whisper.cpp source was fetched, built and linked.
class TestWhisperLink : public QObject
{
    Q_OBJECT
private slots:
    void systemInfoIsReported()
    {
        const QString info = QString::fromUtf8(whisper_print_system_info());
        QVERIFY2(info.contains(QStringLiteral("AVX2")), qPrintable(info));
    }
};

QTEST_GUILESS_MAIN(TestWhisperLink)
#include "tst_whisperlink.moc"
