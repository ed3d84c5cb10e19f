#pragma once

#include <cstdint>
#include <string>

// Writes a structurally valid ggml Whisper model with random weights. The same spec gives the
// same bytes on every run and build: the weights come from a seeded mt19937 through integer
// arithmetic only, so tests can assert the exact text such a model produces.
namespace testmodel {

struct Dimensions
{
    int32_t nVocab = 51865; // >= 51865: multilingual, so language tokens exist
    int32_t nAudioCtx = 1500;
    int32_t nAudioState = 384;
    int32_t nAudioHead = 6;
    int32_t nAudioLayer = 4;
    int32_t nTextCtx = 448;
    int32_t nTextState = 384;
    int32_t nTextHead = 6;
    int32_t nTextLayer = 4;
    int32_t nMels = 80;
};

enum class WeightType { f32, f16, q8_0, q5_0 };

struct Spec
{
    Dimensions dims;
    WeightType weights = WeightType::q8_0;
    uint32_t seed = 1;
};

// A few small layers: megabytes, loads and runs in tens of milliseconds.
Spec mini();
// The dimensions of the real "tiny" model, for timing.
Spec tiny();
// The dimensions of the real "base" model, for timing.
Spec base();

// Returns an empty string on success, otherwise why the file could not be written.
std::string write(const Spec& spec, const std::string& path);

} // namespace testmodel
