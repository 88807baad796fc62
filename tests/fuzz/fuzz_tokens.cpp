// GetToken and CountTokens with delimiters, index, length limit and quote taken from the input.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text_helpers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto index = static_cast<int32_t>(fuzz::TakeByte(data, size)) - 8;
    const auto maxLength = static_cast<int32_t>(fuzz::TakeByte(data, size)) - 2;
    const char quote = static_cast<char>(fuzz::TakeByte(data, size) & 1 ? '"' : 0);
    const size_t delimiterCount = fuzz::TakeByte(data, size) % 5;
    std::string delimiters;
    for (size_t i = 0; i < delimiterCount; ++i) {
        delimiters += static_cast<char>(fuzz::TakeByte(data, size));
    }
    std::string text = fuzz::AsText(data, size);
    // The output buffer holds maxLength + 1 bytes, as callers give it.
    std::vector<char> out(static_cast<size_t>(maxLength > 0 ? maxLength : 0) + 1, '\x55');
    GetToken(text.c_str(), delimiters.c_str(), index, out.data(), maxLength, quote);
    CountTokens(text.c_str());
    TrimSpaces(text.data());
    StripLineEnd(text.data());
    EndsWithLineBreak(text.c_str());
    return 0;
}
