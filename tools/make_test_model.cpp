// Writes a random-weight Whisper model for tests and benchmarks.
// Usage: quillmar-make-test-model mini|tiny|base OUTPUT [--seed N] [--type q8_0|q5_0|f16|f32]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestModelWriter.h"

// Builds a testmodel Spec from a preset size name, then applies optional flag pairs to override
// its seed or weight type, and passes it to testmodel::write with the output path. Usage mistakes
// exit with 2, a write failure prints the returned message and exits with 1, and success exits
// with 0.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: %s mini|tiny|base OUTPUT [--seed N] [--type q8_0|q5_0|f16|f32]\n", argv[0]);
        return 2;
    }
    const std::string size = argv[1];
    if (size != "mini" && size != "tiny" && size != "base") {
        std::fprintf(stderr, "unknown size '%s'\n", size.c_str());
        return 2;
    }
    testmodel::Spec spec = size == "mini" ? testmodel::mini()
        : size == "tiny"                  ? testmodel::tiny()
                                          : testmodel::base();
    // Options are read as name and value pairs from the fourth argument on, so a final option
    // without a value is silently ignored.
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--seed") {
            // Text that is not a number gives seed 0, and values above 32 bits are truncated by
            // the cast.
            spec.seed = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        } else if (option == "--type" && value == "q8_0") {
            spec.weights = testmodel::WeightType::q8_0;
        } else if (option == "--type" && value == "q5_0") {
            spec.weights = testmodel::WeightType::q5_0;
        } else if (option == "--type" && value == "f16") {
            spec.weights = testmodel::WeightType::f16;
        } else if (option == "--type" && value == "f32") {
            spec.weights = testmodel::WeightType::f32;
        } else {
            std::fprintf(stderr, "unknown option %s %s\n", option.c_str(), value.c_str());
            return 2;
        }
    }
    const std::string error = testmodel::write(spec, argv[2]);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
