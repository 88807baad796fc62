#include "datasource/data_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

#include "foundation/text_helpers.h"

namespace {

// Patterns are 1 to kWindowSize bytes long; each window read holds kWindowSize bytes and its
// terminator.
constexpr int32_t kWindowSize = CKV_DataSource::kFindWindow;

// Upper-cases ASCII letters of the first `length` bytes, as _strupr does up to the terminator.
void UpperCase(char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = quorlen::AsciiUpper(text[i]);
    }
}

// True when the match offset lies more than `limit` bytes after the start; the distance is
// compared as an unsigned 32-bit number.
bool BeyondLimit(int64_t position, int32_t start, uint32_t limit) {
    return limit != 0 && static_cast<uint32_t>(position - start) > limit;
}

}  // namespace

int32_t CKV_DataSource::Find(const char* pattern, int32_t start, int32_t caseSensitive,
                             uint32_t limit) {
    if (pattern == nullptr) {
        return -1;
    }
    const std::size_t length = strnlen(pattern, kWindowSize + 1);
    if (length == 0 || length > static_cast<std::size_t>(kWindowSize) ||
        (limit != 0 && limit < length)) {
        return -1;
    }
    std::array<char, kWindowSize + 1> wanted{};
    std::memcpy(wanted.data(), pattern, length);
    if (caseSensitive == 0) {
        UpperCase(wanted.data(), length);
    }
    const std::boyer_moore_horspool_searcher searcher(wanted.data(), wanted.data() + length);
    const auto patternLength = static_cast<int32_t>(length);

    if (Seek(start, SeekFromStart) == -1) {
        return -1;
    }
    std::array<char, kWindowSize + 1> window{};
    int64_t windowStart = start;
    for (;;) {
        const int32_t count = std::min(Read(window.data(), kWindowSize), kWindowSize);
        if (count < patternLength) {
            return -1;
        }
        window[static_cast<std::size_t>(count)] = '\0';
        // The window is searched as text: it ends at its first NUL byte.
        const std::size_t textLength = strnlen(window.data(), static_cast<std::size_t>(count));
        if (caseSensitive == 0) {
            UpperCase(window.data(), textLength);
        }
        char* const textEnd = window.data() + textLength;
        char* const match = std::search(window.data(), textEnd, searcher);
        if (match != textEnd) {
            const int64_t position = windowStart + (match - window.data());
            if (BeyondLimit(position, start, limit)) {
                return -1;
            }
            return static_cast<int32_t>(position);
        }
        if (count == patternLength) {
            return -1;
        }
        // The next window repeats the last bytes of this one, so a match across the seam is
        // still found.
        windowStart += count - patternLength;
        if (windowStart > std::numeric_limits<int32_t>::max() ||
            Seek(static_cast<int32_t>(windowStart), SeekFromStart) == -1) {
            return -1;
        }
        if (BeyondLimit(windowStart, start, limit)) {
            return -1;
        }
    }
}
