#include "codecs/uu_format.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// The data characters of a line: what precedes its line end.
std::string_view DataCharacters(std::string_view line) {
    size_t end = line.size();
    for (const char lineEnd : {'\r', '\n'}) {
        const void* found = std::memchr(line.data(), lineEnd, end);
        if (found != nullptr) {
            end = static_cast<size_t>(static_cast<const char*>(found) - line.data());
        }
    }
    return line.substr(0, end);
}

// Decodes the groups of a line's data characters, up to the bytes its count character
// announces.
void DecodeGroups(std::string_view data, int32_t remaining, DecodedLine& decoded) {
    size_t size = 0;
    size_t i = 0;
    // Whole groups first: four characters present and three bytes still announced.
    // A line holds at most 99 characters, so the groups always fit; the bound says so.
    constexpr size_t kMaxGroups = sizeof decoded.groupEnds;
    for (; remaining >= 3 && i + 4 <= data.size() && decoded.groups < kMaxGroups;
         i += 4, remaining -= 3) {
        const auto* c = reinterpret_cast<const unsigned char*>(data.data() + i);
        const uint8_t v0 = CharValue(c[0]);
        const uint8_t v1 = CharValue(c[1]);
        const uint8_t v2 = CharValue(c[2]);
        const uint8_t v3 = CharValue(c[3]);
        decoded.bytes[size] = static_cast<char>(v0 << 2 | v1 >> 4);
        decoded.bytes[size + 1] = static_cast<char>(v1 << 4 | v2 >> 2);
        decoded.bytes[size + 2] = static_cast<char>(v2 << 6 | v3);
        size += 3;
        decoded.groupEnds[decoded.groups++] = static_cast<uint8_t>(size);
    }
    for (; remaining > 0 && i + 1 < data.size() && decoded.groups < kMaxGroups;
         i += 4, remaining -= 3) {
        const size_t present = std::min<size_t>(4, data.size() - i);
        uint8_t v[4] = {};
        for (size_t k = 0; k < present && k < sizeof v; ++k) {
            v[k] = CharValue(static_cast<unsigned char>(data[i + k]));
        }
        const char group[3] = {
            static_cast<char>(v[0] << 2 | v[1] >> 4),
            static_cast<char>(v[1] << 4 | v[2] >> 2),
            static_cast<char>(v[2] << 6 | v[3]),
        };
        const int32_t count = std::min<int32_t>({remaining, 3, static_cast<int32_t>(present) - 1});
        std::memcpy(decoded.bytes + size, group, static_cast<size_t>(count));
        size += static_cast<size_t>(count);
        decoded.groupEnds[decoded.groups++] = static_cast<uint8_t>(size);
    }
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

bool DecodeDataLine(std::string_view line, DecodedLine& decoded) {
    line = line.substr(0, std::min<size_t>(line.size(), kDataLineSize - 1));
    decoded.groups = 0;
    if (line.empty() || line.front() == '\r' || line.front() == '\n') {
        return true;  // an empty line has no count
    }
    const int32_t remaining = CharValue(static_cast<unsigned char>(line.front()));
    if (remaining == 0) {
        return false;
    }
    // A line shorter than its count announces lost its trailing blanks on the way (mailers
    // strip them); each missing character is a blank, value 0.
    const std::string_view data = DataCharacters(line.substr(1));
    const size_t announced = static_cast<size_t>(remaining + 2) / 3 * 4;
    if (data.size() >= announced) {
        DecodeGroups(data, remaining, decoded);  // nothing lost: no blanks to put back
        return true;
    }
    std::array<char, kDataLineSize> padded{};
    const size_t size = std::min(std::max(data.size(), announced), padded.size());
    std::fill(padded.begin(), padded.end(), ' ');
    std::copy_n(data.begin(), std::min(data.size(), padded.size()), padded.begin());
    DecodeGroups({padded.data(), size}, remaining, decoded);
    return true;
}

}  // namespace quorlen::uu
