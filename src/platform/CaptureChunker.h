#pragma once

#include <functional>
#include <vector>

#include <QtGlobal>

struct SRC_STATE_tag;

namespace platform {

// Turns the raw bytes of an input into 16 kHz mono float chunks, each the equivalent of one
// 4096-frame buffer of the input. Runs on the audio thread: after construction it allocates
// nothing, and bytes may arrive split anywhere, even inside a sample.
class CaptureChunker
{
public:
    enum class SampleType { uint8, int16, int32, float32 };
    struct Format
    {
        double sampleRate = 0;
        int channelCount = 0;
        SampleType sampleType = SampleType::float32;
    };
    using Deliver = std::function<void(const float* samples, int count)>;

    // `received` is what arrives (already 16 kHz mono float when the server converts);
    // `nativeRate` is the input's own rate, which sets the chunk length.
    CaptureChunker(const Format& received, double nativeRate);
    ~CaptureChunker();
    CaptureChunker(const CaptureChunker&) = delete;
    CaptureChunker& operator=(const CaptureChunker&) = delete;

    // False when the format is unusable or the resampler could not be made.
    bool isValid() const { return m_valid; }
    bool resamples() const { return m_resampler != nullptr; }
    // Received frames gathered before a chunk is delivered (or resampled).
    int framesPerChunk() const { return int(m_pending.size()); }

    void push(const char* data, qint64 bytes, const Deliver& deliver);
    // Delivers the frames gathered towards the next chunk, if any: the end of a recording.
    void flushPartial(const Deliver& deliver)
    {
        if (m_filled > 0) flush(deliver);
    }

    // Room needed for one converted buffer: floor(frames * 16000 / rate) + 1.
    static int convertedCapacity(int frames, double inputRate);

private:
    void takeFrames(const char* data, qint64 frames, const Deliver& deliver);
    float monoSample(const char* frame) const;
    void flush(const Deliver& deliver);

    Format m_format;
    int m_sampleBytes = 0;
    int m_frameBytes = 0;
    bool m_valid = false;
    std::vector<float> m_pending;
    int m_filled = 0;
    std::vector<char> m_partial;
    int m_partialBytes = 0;
    SRC_STATE_tag* m_resampler = nullptr;
    double m_ratio = 1.0;
    std::vector<float> m_converted;
};

} // namespace platform
