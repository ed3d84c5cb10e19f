/*
 * Turns the sound server's interleaved raw frames into 16 kHz mono float chunks. push() takes
 * bytes of any size, keeps a trailing partial frame across calls, and mixes each whole frame to
 * one sample in a pending buffer. When that buffer is full, flush() hands it to the callback as is
 * or resamples it first with libsamplerate. A chunker whose constructor failed ignores every push.
 */
#include "platform/CaptureChunker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <samplerate.h>

#include "platform/AudioCapture.h"

namespace platform {

namespace {

int bytesOf(CaptureChunker::SampleType type)
{
    switch (type) {
    case CaptureChunker::SampleType::uint8:
        return 1;
    case CaptureChunker::SampleType::int16:
        return 2;
    case CaptureChunker::SampleType::int32:
        return 4;
    case CaptureChunker::SampleType::float32:
        return 4;
    }
    return 0;
}

} // namespace

// Upper bound on the output frames for `frames` input frames; e.g. 4096 at 48 kHz gives
// floor(1365.33) + 1 = 1366.
int CaptureChunker::convertedCapacity(int frames, double inputRate)
{
    if (inputRate <= 0) return 0;
    return int(std::floor(frames * (AudioCapture::kTargetSampleRate / inputRate))) + 1;
}

CaptureChunker::CaptureChunker(const Format& received, double nativeRate)
    : m_format(received)
{
    m_sampleBytes = bytesOf(received.sampleType);
    m_frameBytes = m_sampleBytes * received.channelCount;
    if (received.sampleRate <= 0 || received.channelCount <= 0 || nativeRate <= 0) return;

    int frames = AudioCapture::kBufferFrames;
    // With the server already resampling to 16 kHz, the chunk size is floor(4096 × 16000 /
    // nativeRate), e.g. 1365 for a 48 kHz native input, and never below 1.
    if (received.sampleRate == AudioCapture::kTargetSampleRate) {
        // The server already converts: a chunk is what one native buffer becomes at 16 kHz.
        frames = std::max(1, convertedCapacity(AudioCapture::kBufferFrames, nativeRate) - 1);
    } else {
        int error = 0;
        m_resampler = src_new(SRC_SINC_FASTEST, 1, &error);
        if (!m_resampler) return;
        m_ratio = AudioCapture::kTargetSampleRate / received.sampleRate;
        // The pending buffer keeps 4096 input frames here; the output buffer is sized to hold what
        // they yield at the ratio.
        m_converted.resize(size_t(convertedCapacity(frames, received.sampleRate)));
    }
    m_pending.resize(size_t(frames));
    m_partial.resize(size_t(m_frameBytes));
    m_valid = true;
}

CaptureChunker::~CaptureChunker()
{
    if (m_resampler) src_delete(m_resampler);
}

// Example with stereo int16 (4-byte frames): pushing 10 bytes takes 2 frames and keeps 2 bytes; a
// later 6-byte push completes that frame with 2 bytes, then takes 1 more.
void CaptureChunker::push(const char* data, qint64 bytes, const Deliver& deliver)
{
    if (!m_valid) return;
    if (m_partialBytes > 0) {
        const int take = int(std::min<qint64>(bytes, m_frameBytes - m_partialBytes));
        std::memcpy(m_partial.data() + m_partialBytes, data, size_t(take));
        m_partialBytes += take;
        data += take;
        bytes -= take;
        if (m_partialBytes < m_frameBytes) return;
        m_partialBytes = 0;
        takeFrames(m_partial.data(), 1, deliver);
    }
    const qint64 frames = bytes / m_frameBytes;
    takeFrames(data, frames, deliver);
    const qint64 rest = bytes - frames * m_frameBytes;
    std::memcpy(m_partial.data(), data + frames * m_frameBytes, size_t(rest));
    m_partialBytes = int(rest);
}

// Each channel is scaled to about −1…1 and the channels are averaged; memcpy reads values that may
// be unaligned in the byte stream.
float CaptureChunker::monoSample(const char* frame) const
{
    float sum = 0;
    for (int channel = 0; channel < m_format.channelCount; ++channel) {
        const char* at = frame + channel * m_sampleBytes;
        switch (m_format.sampleType) {
        case SampleType::uint8:
            sum += (float(uchar(*at)) - 128.0f) / 128.0f;
            break;
        case SampleType::int16: {
            qint16 value;
            std::memcpy(&value, at, sizeof value);
            sum += float(value) / 32768.0f;
            break;
        }
        case SampleType::int32: {
            qint32 value;
            std::memcpy(&value, at, sizeof value);
            // The division is done in double so a 32-bit value keeps its precision before
            // narrowing to float.
            sum += float(double(value) / 2147483648.0);
            break;
        }
        case SampleType::float32: {
            float value;
            std::memcpy(&value, at, sizeof value);
            sum += value;
            break;
        }
        }
    }
    return m_format.channelCount == 1 ? sum : sum / float(m_format.channelCount);
}

void CaptureChunker::takeFrames(const char* data, qint64 frames, const Deliver& deliver)
{
    for (qint64 i = 0; i < frames; ++i) {
        m_pending[size_t(m_filled++)] = monoSample(data + i * m_frameBytes);
        // Chunk boundaries depend only on the pending size, not on how the bytes were split across
        // pushes.
        if (m_filled == int(m_pending.size())) flush(deliver);
    }
}

void CaptureChunker::flush(const Deliver& deliver)
{
    // The count is reset before delivering, so the buffer is ready to fill again.
    const int count = m_filled;
    m_filled = 0;
    if (!m_resampler) {
        deliver(m_pending.data(), count);
        return;
    }
    const float* input = m_pending.data();
    long left = count;
    while (left > 0) {
        // Zero-initialised, so end_of_input stays off and the resampler keeps its state across
        // chunks.
        SRC_DATA job {};
        job.data_in = input;
        job.input_frames = left;
        job.data_out = m_converted.data();
        job.output_frames = long(m_converted.size());
        job.src_ratio = m_ratio;
        if (src_process(m_resampler, &job) != 0) return; // a failed conversion drops the buffer
        if (job.output_frames_gen > 0) deliver(m_converted.data(), int(job.output_frames_gen));
        // The resampler may take input without output because of its delay; with neither, looping
        // would make no progress.
        if (job.input_frames_used == 0 && job.output_frames_gen == 0) return;
        input += job.input_frames_used;
        left -= job.input_frames_used;
    }
}

} // namespace platform
