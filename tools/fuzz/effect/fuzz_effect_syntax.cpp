// Feeds arbitrary bytes to the effect-syntax reader. Beyond not crashing,
// hanging or leaking, a file that reads must come back as HLSL of the same
// shape (same length, line breaks in place), and a file that does not must
// say why.
#include "platform/d3dx/effect/effect_syntax.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    rd::fx::EffectSyntax syntax;
    std::vector<rd::fx::Diagnostic> errors;
    if (!rd::fx::ParseEffectSyntax(source, &syntax, &errors)) {
        if (errors.empty()) {
            std::abort();
        }
        for (const rd::fx::Diagnostic& error : errors) {
            if (error.pos.line < 1 || error.pos.column < 1) {
                std::abort();
            }
            (void)rd::fx::FormatDiagnostic("fuzz.fx", error);
        }
        return 0;
    }
    if (syntax.hlsl.size() != size) {
        std::abort();
    }
    for (std::size_t i = 0; i < size; ++i) {
        if ((source[i] == '\n') != (syntax.hlsl[i] == '\n')) {
            std::abort();
        }
    }
    return 0;
}
