#include "platform/SystemSounds.h"

#include <cmath>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include "platform/Beep.h"

namespace platform {
namespace {

// A short, soft pop: a 1.1 kHz tone with a fast decay, made here so that no sound file
// needs to be installed.
QByteArray popSamples(int sampleRate)
{
    const int count = sampleRate * 70 / 1000;
    QByteArray bytes(count * int(sizeof(float)), Qt::Uninitialized);
    auto* out = reinterpret_cast<float*>(bytes.data());
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        out[i] = float(0.35 * std::exp(-t * 60.0) * std::sin(2.0 * M_PI * 1100.0 * t));
    }
    return bytes;
}

class DesktopSystemSounds : public SystemSounds
{
public:
    void beep() override { platform::beep(); }

    void play(const QString& name) override
    {
        if (name != QStringLiteral("Pop")) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) return;
        auto* sink = new QAudioSink(device, format);
        auto* buffer = new QBuffer(sink);
        buffer->setData(popSamples(format.sampleRate()));
        buffer->open(QIODevice::ReadOnly);
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState) sink->deleteLater();
        });
        sink->start(buffer);
    }
};

} // namespace

SystemSounds& SystemSounds::system()
{
    static DesktopSystemSounds sounds;
    return sounds;
}

} // namespace platform
