/*
 * Writes a small, deterministic model file with random weights for tests: a header of dimensions
 * and file type, triangular mel filters, a synthetic vocabulary, then every named tensor. Writer
 * streams each section straight to the output in host byte order and draws all values from one
 * Mersenne Twister seeded from the spec. The same Spec therefore gives the same bytes, and the
 * order of the calls decides every value. mini, tiny and base return preset Specs; write checks
 * the widths, writes a temporary file and renames it into place.
 */
#include "TestModelWriter.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include <ggml.h>

namespace testmodel {
namespace {

constexpr uint32_t kMagic = 0x67676d6c;
// The number of frequency bins in each mel filter row, written just after the filter count.
constexpr int32_t kFftBins = 201;
// Ids 0..50256 carry text; the loader adds the special tokens above them.
constexpr int32_t kTextTokens = 50257;
// tokenText maps this id to a lone space rather than to syllables.
constexpr int32_t kSpaceToken = 220;
// End of text in a multilingual vocabulary.
constexpr int32_t kEndOfText = 50257;
constexpr int32_t kEnglish = 50259;
// The first timestamp token; plantedTokens writes it to open the text and, offset by 50, to close
// it.
constexpr int32_t kTimestampBegin = 50364;

class Writer
{
public:
    // m_spec and m_out are held by reference, so both must outlive the Writer.
    Writer(const Spec& spec, std::ofstream& out)
        : m_spec(spec)
        , m_out(out)
        , m_random(spec.seed)
    { }

    // Raw bytes in host byte order, with no conversion.
    void i32(int32_t value) { m_out.write(reinterpret_cast<const char*>(&value), sizeof value); }
    void u32(uint32_t value) { m_out.write(reinterpret_cast<const char*>(&value), sizeof value); }
    void bytes(const void* data, size_t size)
    {
        m_out.write(static_cast<const char*>(data), std::streamsize(size));
    }

    // Uniform in [-scale, scale): exact integer steps, no library maths.
    float uniform(float scale)
    {
        // The top 24 bits of a 32-bit draw, shifted down by 2^23, give an integer in [-2^23,
        // 2^23). Dividing by 2^23 maps it to [-1, 1): a raw 0 gives -scale, and 0xFFFFFFFF gives
        // just under scale.
        const int32_t bits = int32_t(m_random() >> 8) - (1 << 23);
        return float(bits) / float(1 << 23) * scale;
    }

    // Each call consumes count draws from the shared generator, so reordering, adding or removing
    // any tensor changes every value written after it.
    std::vector<float> values(size_t count, float scale, float offset = 0.0f)
    {
        std::vector<float> data(count);
        for (auto& value : data)
            value = offset + uniform(scale);
        return data;
    }

    // Each tensor record holds the dimension count, the name length, the type and each extent as
    // int32, then the name bytes without a terminator, then the data.
    void tensor(const std::string& name, std::vector<int32_t> shape, ggml_type type,
        const std::vector<float>& data)
    {
        i32(int32_t(shape.size()));
        i32(int32_t(name.size()));
        i32(int32_t(type));
        for (int32_t extent : shape)
            i32(extent);
        bytes(name.data(), name.size());
        const int64_t rowLength = shape[0];
        // Rows are the data length divided by the first extent. For quantised types each row is
        // packed on its own, so the first extent must fit the type's block size, which write's
        // multiple-of-32 check covers.
        const int64_t rows = int64_t(data.size()) / rowLength;
        switch (type) {
        case GGML_TYPE_F32:
            bytes(data.data(), data.size() * sizeof(float));
            break;
        case GGML_TYPE_F16: {
            std::vector<ggml_fp16_t> half(data.size());
            // Half-precision data is converted in one pass over the whole buffer.
            ggml_fp32_to_fp16_row(data.data(), half.data(), int64_t(data.size()));
            bytes(half.data(), half.size() * sizeof(ggml_fp16_t));
            break;
        }
        default: {
            // Sized for rows whole rows of the packed type, then quantised from the floats in one
            // chunk starting at row 0.
            std::vector<char> packed(ggml_row_size(type, rowLength) * size_t(rows));
            ggml_quantize_chunk(type, data.data(), packed.data(), 0, rows, rowLength, nullptr);
            bytes(packed.data(), packed.size());
            break;
        }
        }
    }

    // A weight matrix of `inputs` columns and `outputs` rows, scaled like a trained layer.
    void matrix(const std::string& name, int32_t inputs, int32_t outputs, ggml_type type)
    {
        // Spreads values by one over the integer square root of the fan-in: 64 inputs give 0.125,
        // and 256 give 0.0625.
        const float scale = 1.0f / float(isqrt(inputs));
        tensor(name, { inputs, outputs }, type, values(size_t(inputs) * size_t(outputs), scale));
    }
    void vector(const std::string& name, int32_t size, float scale, float offset = 0.0f)
    {
        tensor(name, { size }, GGML_TYPE_F32, values(size_t(size), scale, offset));
    }

    // Floor of the square root, but never below 1, so 0 to 3 give 1 and 63 gives 7.
    static int32_t isqrt(int32_t n)
    {
        int32_t root = 1;
        while ((root + 1) * (root + 1) <= n)
            ++root;
        return root;
    }

    void header()
    {
        const Dimensions& d = m_spec.dims;
        u32(kMagic);
        // Ten dimensions in this fixed order; the reader must take them in the same order.
        for (int32_t value : { d.nVocab, d.nAudioCtx, d.nAudioState, d.nAudioHead, d.nAudioLayer,
                 d.nTextCtx, d.nTextState, d.nTextHead, d.nTextLayer, d.nMels })
            i32(value);
        i32(fileType());
    }

    int32_t fileType() const
    {
        switch (m_spec.weights) {
        case WeightType::f32:
            return GGML_FTYPE_ALL_F32;
        case WeightType::f16:
            return GGML_FTYPE_MOSTLY_F16;
        case WeightType::q8_0:
            // Quantised file types also carry the quantisation version, folded in with the factor
            // ggml defines.
            return GGML_FTYPE_MOSTLY_Q8_0 + GGML_QNT_VERSION * GGML_QNT_VERSION_FACTOR;
        case WeightType::q5_0:
            return GGML_FTYPE_MOSTLY_Q5_0 + GGML_QNT_VERSION * GGML_QNT_VERSION_FACTOR;
        }
        // Reached only for a value outside the four enumerators.
        return GGML_FTYPE_ALL_F32;
    }

    ggml_type weightType() const
    {
        switch (m_spec.weights) {
        case WeightType::f32:
            return GGML_TYPE_F32;
        case WeightType::f16:
            return GGML_TYPE_F16;
        case WeightType::q8_0:
            return GGML_TYPE_Q8_0;
        case WeightType::q5_0:
            return GGML_TYPE_Q5_0;
        }
        return GGML_TYPE_F32;
    }

    // Triangles over linearly spaced centres: plain arithmetic keeps the bytes identical
    // everywhere.
    void melFilters()
    {
        const int32_t mels = m_spec.dims.nMels;
        i32(mels);
        i32(kFftBins);
        std::vector<float> filters(size_t(mels) * kFftBins, 0.0f);
        // With 3 mels the step is 200 / 4 = 50, and filter 0 spans bins 0 to 100, peaking at 50.
        // Bin 25 gets 0.5, bin 50 gets 1 and bin 75 gets 0.5. The left edge itself gets 0, because
        // the test is strict.
        const float step = float(kFftBins - 1) / float(mels + 1);
        for (int32_t m = 0; m < mels; ++m) {
            const float left = step * float(m), centre = step * float(m + 1),
                        right = step * float(m + 2);
            for (int32_t bin = 0; bin < kFftBins; ++bin) {
                const float x = float(bin);
                float weight = 0.0f;
                if (x > left && x <= centre)
                    weight = (x - left) / (centre - left);
                else if (x > centre && x < right)
                    weight = (right - x) / (right - centre);
                filters[size_t(m) * kFftBins + size_t(bin)] = weight;
            }
        }
        bytes(filters.data(), filters.size() * sizeof(float));
    }

    // Readable tokens: even ids start a word (leading space), odd ids continue one.
    static std::string tokenText(int32_t id)
    {
        if (id == kSpaceToken) return " ";
        static const char* syllables[] = { "ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "ve",
            "da", "fi", "gu", "he", "jo", "ba", "ze" };
        // The id halved is spelt in base 16, least significant digit first, one syllable per
        // digit. Id 35 is odd, so it gets no space; 17 gives "lo" then "lo", making "lolo". The
        // do-while gives id 0 the text " ka".
        std::string text = id % 2 == 0 ? " " : "";
        int32_t rest = id / 2;
        do {
            text += syllables[rest % 16];
            rest /= 16;
        } while (rest > 0);
        return text;
    }

    void vocabulary()
    {
        // Writes the count, then each text as a u32 length and its bytes, for ids 0 to 50256.
        i32(kTextTokens);
        for (int32_t id = 0; id < kTextTokens; ++id) {
            const std::string text = tokenText(id);
            u32(uint32_t(text.size()));
            bytes(text.data(), text.size());
        }
    }

    void attention(const std::string& prefix, int32_t state, ggml_type type)
    {
        // The key projection gets no bias tensor, unlike query, value and out.
        matrix(prefix + ".query.weight", state, state, type);
        vector(prefix + ".query.bias", state, 0.02f);
        matrix(prefix + ".key.weight", state, state, type);
        matrix(prefix + ".value.weight", state, state, type);
        vector(prefix + ".value.bias", state, 0.02f);
        matrix(prefix + ".out.weight", state, state, type);
        vector(prefix + ".out.bias", state, 0.02f);
    }

    void block(const std::string& prefix, int32_t state, ggml_type type, bool cross)
    {
        // Layer-norm weights sit near 1 and biases near 0, so each block starts close to the
        // identity.
        vector(prefix + ".mlp_ln.weight", state, 0.1f, 1.0f);
        vector(prefix + ".mlp_ln.bias", state, 0.02f);
        matrix(prefix + ".mlp.0.weight", state, 4 * state, type);
        vector(prefix + ".mlp.0.bias", 4 * state, 0.02f);
        matrix(prefix + ".mlp.2.weight", 4 * state, state, type);
        vector(prefix + ".mlp.2.bias", state, 0.02f);
        vector(prefix + ".attn_ln.weight", state, 0.1f, 1.0f);
        vector(prefix + ".attn_ln.bias", state, 0.02f);
        attention(prefix + ".attn", state, type);
        // Only decoder blocks carry the cross-attention layer norm and weights.
        if (!cross) return;
        vector(prefix + ".cross_attn_ln.weight", state, 0.1f, 1.0f);
        vector(prefix + ".cross_attn_ln.bias", state, 0.02f);
        attention(prefix + ".cross_attn", state, type);
    }

    // What the decoder writes at each position; -1: the prompt decides. Words start on even ids.
    std::vector<int32_t> plantedTokens()
    {
        // Position 0 is English, position 1 is left open, and position 2 opens with a timestamp.
        std::vector<int32_t> planted = { kEnglish, -1, kTimestampBegin };
        for (bool startsWord : { true, false, true, true, false, false }) {
            // Draws ids 256 + 2r for r below 24000: even ids run from 256 to 48254 and odd ones
            // from 257 to 48255, all within the text range.
            const int32_t id = 256 + 2 * int32_t(m_random() % 24000u) + (startsWord ? 0 : 1);
            planted.push_back(id);
        }
        planted.push_back(kTimestampBegin + 50); // 1.00 s
        return planted;
    }

    void tensors()
    {
        const Dimensions& d = m_spec.dims;
        const ggml_type type = weightType();
        // The convolutions are never quantised.
        const ggml_type convType = type == GGML_TYPE_F32 ? GGML_TYPE_F32 : GGML_TYPE_F16;
        const int32_t s = d.nAudioState;

        tensor("encoder.positional_embedding", { s, d.nAudioCtx }, GGML_TYPE_F32,
            values(size_t(s) * size_t(d.nAudioCtx), 0.5f));
        tensor("encoder.conv1.weight", { 3, d.nMels, s }, convType,
            values(size_t(3) * size_t(d.nMels) * size_t(s), 1.0f / float(isqrt(3 * d.nMels))));
        tensor("encoder.conv1.bias", { 1, s }, GGML_TYPE_F32, values(size_t(s), 0.02f));
        tensor("encoder.conv2.weight", { 3, s, s }, convType,
            values(size_t(3) * size_t(s) * size_t(s), 1.0f / float(isqrt(3 * s))));
        tensor("encoder.conv2.bias", { 1, s }, GGML_TYPE_F32, values(size_t(s), 0.02f));
        for (int32_t i = 0; i < d.nAudioLayer; ++i)
            block("encoder.blocks." + std::to_string(i), s, type, false);
        vector("encoder.ln_post.weight", s, 0.1f, 1.0f);
        vector("encoder.ln_post.bias", s, 0.02f);

        // Random weights alone make a decoder that repeats one token until the window is full
        // and falls back through every temperature, and whose near-tied choices flip with the
        // thread count. So each decoder position also carries a large share of one planted
        // token's embedding: the model detects English, then writes a timestamp, a few words,
        // a closing timestamp and end of text, with wide margins. A sharpened output keeps the
        // log-probabilities high, so no fallback runs.
        const int32_t t = d.nTextState;
        // Both tables are drawn before plantedTokens consumes its draws, so moving that call
        // changes the planted words.
        std::vector<float> tokens = values(size_t(t) * size_t(d.nVocab), 0.5f);
        std::vector<float> positions = values(size_t(t) * size_t(d.nTextCtx), 0.5f);
        const std::vector<int32_t> planted = plantedTokens();
        for (int32_t p = 0; p < d.nTextCtx; ++p) {
            // Every position past the planted list carries end of text. Each token indexes a row
            // of the embedding table, so nVocab must exceed the largest planted id.
            const int32_t token = p < int32_t(planted.size()) ? planted[size_t(p)] : kEndOfText;
            if (token < 0) continue;
            for (int32_t i = 0; i < t; ++i)
                positions[size_t(p) * size_t(t) + size_t(i)]
                    += 8.0f * tokens[size_t(token) * size_t(t) + size_t(i)];
        }
        tensor("decoder.positional_embedding", { t, d.nTextCtx }, GGML_TYPE_F32, positions);
        tensor("decoder.token_embedding.weight", { t, d.nVocab }, type, tokens);
        for (int32_t i = 0; i < d.nTextLayer; ++i)
            block("decoder.blocks." + std::to_string(i), t, type, true);
        // Weights near 6 rather than 1 make the final norm's output larger, which is the
        // sharpening described above.
        vector("decoder.ln.weight", t, 0.1f, 6.0f);
        vector("decoder.ln.bias", t, 0.02f);
    }

private:
    const Spec& m_spec;
    std::ofstream& m_out;
    // Seeded from spec.seed, so one seed always reproduces one file.
    std::mt19937 m_random;
};

} // namespace

Spec mini()
{
    Spec spec;
    // Both widths are set to the same value, as write requires.
    spec.dims.nAudioState = spec.dims.nTextState = 64;
    spec.dims.nAudioHead = spec.dims.nTextHead = 2;
    spec.dims.nAudioLayer = 2;
    // whisper.cpp takes a two-layer decoder for a distilled model and turns timestamps off.
    spec.dims.nTextLayer = 3;
    return spec;
}

Spec tiny()
{
    // The Spec defaults as they stand.
    return Spec {};
}

Spec base()
{
    Spec spec;
    spec.dims.nAudioState = spec.dims.nTextState = 512;
    spec.dims.nAudioHead = spec.dims.nTextHead = 8;
    spec.dims.nAudioLayer = spec.dims.nTextLayer = 6;
    return spec;
}

std::string write(const Spec& spec, const std::string& path)
{
    // Returns an error message rather than writing a file that fails these checks; an empty string
    // means success.
    if (spec.dims.nAudioState != spec.dims.nTextState)
        return "the audio and text states must have the same width";
    if (spec.dims.nAudioState % 32 != 0) return "the state width must be a multiple of 32";
    const std::string temporary = path + ".tmp";
    {
        // Writes to a ".tmp" sibling, so path is replaced only by a complete file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot open " + temporary;
        Writer writer(spec, out);
        writer.header();
        writer.melFilters();
        writer.vocabulary();
        writer.tensors();
        // The stream state after flushing catches a failure in any earlier write.
        out.flush();
        if (!out) return "cannot write " + temporary;
    }
    // The inner scope has already closed the stream, so the file is complete on disk before the
    // rename.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) return "cannot rename to " + path;
    return {};
}

} // namespace testmodel
