/*
 * Exercises CaptureChunker, which takes raw capture bytes in a given rate, channel count and
 * sample type and hands out mono float chunks through a Deliver callback. Each test builds a
 * chunker from a format and a native rate, feeds bytes through push, and gathers what the callback
 * delivers in a Collected. The chunks are then checked for count, length and content. The tests
 * cover chunk sizing, byte-exact pass-through when no conversion is needed, integer scaling,
 * stereo mix-down with resampling, and refusal of zero rates or channels.
 */
#include <cmath>
#include <cstring>
#include <numbers>

#include <QTest>

#include "platform/CaptureChunker.h"

using platform::CaptureChunker;
using Type = CaptureChunker::SampleType;

namespace {

// Records every delivered chunk separately, so tests can check chunk boundaries and, through
// all(), the joined stream.
struct Collected
{
    QList<QList<float>> chunks;
    QList<float> all() const
    {
        QList<float> samples;
        for (const auto& chunk : chunks)
            samples.append(chunk);
        return samples;
    }
};

// The lambda captures collected by reference, so collected must stay alive for every push given
// this callback; each call copies count samples into a new chunk.
CaptureChunker::Deliver into(Collected& collected)
{
    return [&collected](const float* samples, int count) {
        collected.chunks.append(QList<float>(samples, samples + count));
    };
}

// Reinterprets the list's storage as raw bytes in host byte order, size times sizeof(T) long.
template <typename T> QByteArray bytesOf(const QList<T>& values)
{
    return QByteArray(
        reinterpret_cast<const char*>(values.constData()), values.size() * qsizetype(sizeof(T)));
}

// Level in decibels of the root mean square, summed in double for precision; a sine of amplitude
// 0.5 gives 20·log10(0.5/√2) ≈ -9.0 dB.
float rmsDb(const QList<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return float(20 * std::log10(std::sqrt(sum / samples.size())));
}

} // namespace

class TestCaptureChunker : public QObject
{
    Q_OBJECT
private slots:
    // Each expected value is one more than the whole part of 4096·16000/rate: 48 kHz gives 1365.3
    // → 1366, 44.1 kHz gives 1486.1 → 1487, and 16 kHz gives exactly 4096 → 4097; a zero rate
    // yields 0.
    void convertedCapacity_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("capacity");
        QTest::newRow("48 kHz") << 48000.0 << 1366;
        QTest::newRow("44.1 kHz") << 44100.0 << 1487;
        QTest::newRow("16 kHz") << 16000.0 << 4097;
        QTest::newRow("no rate") << 0.0 << 0;
    }
    void convertedCapacity()
    {
        QFETCH(double, rate);
        QFETCH(int, capacity);
        QCOMPARE(CaptureChunker::convertedCapacity(4096, rate), capacity);
    }

    // What the server delivers goes out unchanged, however the bytes are cut.
    void serverConvertedInputPassesThroughExactly()
    {
        QList<float> input;
        for (int i = 0; i < 3 * 4096 + 100; ++i)
            input.append(std::sin(float(i) * 0.01f) * 0.7f);
        const QByteArray bytes = bytesOf(input);

        CaptureChunker chunker({ 16000, 1, Type::float32 }, 16000);
        QVERIFY(chunker.isValid());
        QVERIFY(!chunker.resamples());
        Collected collected;
        // Most cut sizes are not multiples of 4, so float samples straddle pushes and must be
        // reassembled across calls.
        const int cuts[] = { 1, 3, 4097, 2, 6, 16383, 10 };
        qsizetype at = 0;
        // Cycles through the cuts until every byte is pushed, shortening the final cut to what
        // remains.
        for (int i = 0; at < bytes.size(); ++i) {
            const qsizetype size = std::min<qsizetype>(cuts[i % 7], bytes.size() - at);
            chunker.push(bytes.constData() + at, size, into(collected));
            at += size;
        }
        // The trailing 100 samples never fill a fourth chunk, so only full 4096-sample chunks come
        // out.
        QCOMPARE(collected.chunks.size(), 3);
        for (const auto& chunk : collected.chunks)
            QCOMPARE(chunk.size(), 4096);
        QCOMPARE(collected.all(), input.mid(0, 3 * 4096));
    }

    // A 48 kHz input converted by the server: one chunk per 4096 native frames.
    void chunkLengthFollowsTheNativeRate()
    {
        CaptureChunker chunker({ 16000, 1, Type::float32 }, 48000);
        // 4096 native frames at 48 kHz are 4096·16000/48000 = 1365.3 frames at 16 kHz, and the
        // chunk takes the whole part.
        QCOMPARE(chunker.framesPerChunk(), 1365);
    }

    void sampleTypesScaleToFullRange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<float>("expected");
        // The expected values are exact in float: 127/128 = 0.9921875 for the top uint8 value,
        // -32768/32768 = -1 for the lowest int16, and 2^30/2^31 = 0.5 for int32.
        const quint8 u8 = 255;
        const qint16 i16 = -32768;
        const qint32 i32 = 1 << 30;
        QTest::newRow("uint8 top")
            << int(Type::uint8) << QByteArray(reinterpret_cast<const char*>(&u8), 1) << 0.9921875f;
        QTest::newRow("int16 bottom")
            << int(Type::int16) << QByteArray(reinterpret_cast<const char*>(&i16), 2) << -1.0f;
        QTest::newRow("int32 half")
            << int(Type::int32) << QByteArray(reinterpret_cast<const char*>(&i32), 4) << 0.5f;
    }
    void sampleTypesScaleToFullRange()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, frame);
        QFETCH(float, expected);
        CaptureChunker chunker({ 16000, 1, Type(type) }, 16000);
        Collected collected;
        // Pushing one frame per call, 4096 times, must still accumulate into exactly one chunk.
        for (int i = 0; i < 4096; ++i)
            chunker.push(frame.constData(), frame.size(), into(collected));
        QCOMPARE(collected.chunks.size(), 1);
        QCOMPARE(collected.chunks.first().first(), expected);
        QCOMPARE(collected.chunks.first().last(), expected);
    }

    // An input that refuses 16 kHz: 48 kHz stereo 16-bit is mixed down and resampled.
    void nativeInputIsMixedDownAndResampled()
    {
        const int rate = 48000;
        QList<qint16> stereo;
        // One second of a 1 kHz sine at half scale, identical in both channels, so the mixed
        // signal keeps amplitude 0.5.
        for (int i = 0; i < rate; ++i) {
            const double value = 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / rate);
            stereo.append(qint16(std::lround(value * 32767)));
            stereo.append(qint16(std::lround(value * 32767)));
        }
        CaptureChunker chunker({ double(rate), 2, Type::int16 }, rate);
        QVERIFY(chunker.resamples());
        Collected collected;
        const QByteArray bytes = bytesOf(stereo);
        chunker.push(bytes.constData(), bytes.size(), into(collected));

        // 1366 is convertedCapacity(4096, 48000), the most one native buffer can yield.
        for (const auto& chunk : collected.chunks)
            QVERIFY(chunk.size() <= 1366);
        const QList<float> out = collected.all();
        // 11 whole native buffers went in (the rest waits for the next buffer).
        QVERIFY2(
            std::abs(out.size() - 11 * 4096 / 3) < 200, qPrintable(QString::number(out.size())));
        // Dropping the first 200 output samples keeps the resampler's start-up transient out of
        // the level and crossing checks.
        const QList<float> settled = out.mid(200);
        QVERIFY(std::abs(rmsDb(settled) - (20 * std::log10(0.5 / std::sqrt(2.0)))) < 0.5);
        int crossings = 0;
        for (qsizetype i = 1; i < settled.size(); ++i)
            if ((settled[i - 1] < 0) != (settled[i] < 0)) ++crossings;
        // A 1 kHz sine crosses zero twice per cycle, so at 16 kHz output that is 2·1000/16000, one
        // crossing every 8 samples.
        const double expected = 2 * 1000.0 * settled.size() / 16000.0;
        QVERIFY2(std::abs(crossings - expected) <= 4, qPrintable(QString::number(crossings)));
    }

    void opposedChannelsCancel()
    {
        QList<float> stereo;
        for (int i = 0; i < 4096; ++i) {
            stereo.append(0.8f);
            stereo.append(-0.8f);
        }
        CaptureChunker chunker({ 16000, 2, Type::float32 }, 16000);
        Collected collected;
        const QByteArray bytes = bytesOf(stereo);
        chunker.push(bytes.constData(), bytes.size(), into(collected));
        // +0.8 and -0.8 in the two channels mix to exactly zero in every output sample.
        QCOMPARE(collected.all(), QList<float>(4096, 0.0f));
    }

    void unusableFormatsAreRefused()
    {
        // A zero rate, a zero channel count or a zero native rate each makes the chunker invalid.
        QVERIFY(!CaptureChunker({ 0, 1, Type::float32 }, 48000).isValid());
        QVERIFY(!CaptureChunker({ 16000, 0, Type::float32 }, 16000).isValid());
        QVERIFY(!CaptureChunker({ 16000, 1, Type::float32 }, 0).isValid());
    }
};

QTEST_GUILESS_MAIN(TestCaptureChunker)
#include "tst_capturechunker.moc"
