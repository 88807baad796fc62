#include "codecs/uu_format.h"

#include <algorithm>
#include <limits>

#include "platform/crt.h"

namespace quorlen::uu {
namespace {

constexpr std::string_view kBeginWord = "begin";

// Reads the word "begin" and the white space after it, as the pattern's literal and its blank do.
bool SkipBeginWord(std::string_view& rest) {
    if (!rest.starts_with(kBeginWord)) {
        return false;
    }
    rest.remove_prefix(kBeginWord.size());
    while (!rest.empty() && platform::IsSpace(static_cast<unsigned char>(rest.front()))) {
        rest.remove_prefix(1);
    }
    return true;
}

// An optional sign and at least one digit below `base`; false when no digit follows.
bool SkipSignedNumber(std::string_view& rest, int base, int64_t* value) {
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] < '0' + base) {
        magnitude = std::min(kCap, magnitude * base + (rest[digits] - '0'));
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    rest.remove_prefix(digits);
    if (value != nullptr) {
        *value = negative ? -magnitude : magnitude;
    }
    return true;
}

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Removes a run of at least one character that `matches`; false when there is none.
template <typename Predicate>
bool SkipRun(std::string_view& rest, Predicate matches) {
    std::size_t count = 0;
    while (count < rest.size() && matches(rest[count])) {
        ++count;
    }
    rest.remove_prefix(count);
    return count > 0;
}

}  // namespace

bool IsBlockBeginLine(std::string_view line) {
    if (line.size() < kBeginWord.size() ||
        platform::StrNICmp(line.data(), kBeginWord.data(), kBeginWord.size()) != 0) {
        return false;
    }
    std::string_view rest = line.substr(kBeginWord.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    // The name may be empty: real mail has begin lines that end after the mode's blank.
    return SkipRun(rest, IsBlank) && SkipRun(rest, octal) && SkipRun(rest, IsBlank);
}

int32_t ParseDecimalMode(std::string_view line) {
    std::string_view rest = line;
    int64_t mode = 0;
    if (!SkipBeginWord(rest) || !SkipSignedNumber(rest, 10, &mode)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(mode, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::string_view ParseBeginName(std::string_view line) {
    std::string_view rest = line;
    if (!SkipBeginWord(rest) || !SkipSignedNumber(rest, 8, nullptr)) {
        return {};
    }
    while (!rest.empty() && platform::IsSpace(static_cast<unsigned char>(rest.front()))) {
        rest.remove_prefix(1);
    }
    const size_t length = rest.find_first_of(std::string_view("\r\n\0", 3));
    return rest.substr(0, length);
}

}  // namespace quorlen::uu
