#include "codecs/uu_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/crt.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    return line.substr(0, LineBreakAt(line));
}

// Where each of the first whole groups' bytes end: 3, 6, 9, ...
constexpr auto kWholeGroupEnds = [] {
    std::array<uint8_t, sizeof DecodedLine::groupEnds> ends{};
    for (size_t g = 0; g < ends.size(); ++g) {
        ends[g] = static_cast<uint8_t>(3 * (g + 1));
    }
    return ends;
}();

// Decodes the groups of a line's data characters, up to the bytes its count character
// announces.
void DecodeGroups(std::string_view data, int32_t remaining, DecodedLine& decoded,
                  GroupDecoder wholeGroups) {
    // Whole groups first: four characters present and three bytes still announced.
    // A line holds at most 99 characters, so the groups always fit; the bound says so.
    constexpr size_t kMaxGroups = sizeof decoded.groupEnds;
    const size_t whole = std::min({static_cast<size_t>(remaining) / 3, data.size() / 4, kMaxGroups,
                                   (sizeof decoded.bytes - kGroupSlack) / 3});
    wholeGroups(data.data(), whole, decoded.bytes);
    std::memcpy(decoded.groupEnds, kWholeGroupEnds.data(), sizeof decoded.groupEnds);
    decoded.groups = whole;
    size_t size = whole * 3;
    size_t i = whole * 4;
    remaining -= static_cast<int32_t>(whole * 3);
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

size_t LineBreakAt(std::string_view text) {
    const char* bytes = text.data();
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, the last sixteen overlapping the ones before: lines are short,
    // and this runs once or twice for each line.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto breaksAt = [&](size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
    };
    if (text.size() >= 16) {
        for (; i + 16 <= text.size(); i += 16) {
            if (const unsigned found = breaksAt(i); found != 0) {
                return i + static_cast<size_t>(__builtin_ctz(found));
            }
        }
        if (i < text.size()) {
            const size_t last = text.size() - 16;
            // Only the bytes not yet looked at count.
            const unsigned found = breaksAt(last) >> (i - last);
            return found != 0 ? i + static_cast<size_t>(__builtin_ctz(found)) : text.size();
        }
        return text.size();
    }
#endif
    for (; i < text.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            return i;
        }
    }
    return text.size();
}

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

namespace {

// Decodes a line whose data characters (`dataOf` finds them after the count) are known.
template <typename DataOf>
bool DecodeCountedLine(std::string_view line, DecodedLine& decoded, GroupDecoder wholeGroups,
                       DataOf dataOf) {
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
    const std::string_view data = dataOf(line.substr(1));
    const size_t announced = static_cast<size_t>(remaining + 2) / 3 * 4;
    if (data.size() >= announced) {
        DecodeGroups(data, remaining, decoded, wholeGroups);  // nothing lost: no blanks to put back
        return true;
    }
    std::array<char, kDataLineSize> padded{};
    const size_t size = std::min(std::max(data.size(), announced), padded.size());
    std::fill(padded.begin(), padded.end(), ' ');
    std::copy_n(data.begin(), std::min(data.size(), padded.size()), padded.begin());
    DecodeGroups({padded.data(), size}, remaining, decoded, wholeGroups);
    return true;
}

const GroupDecoder kVectorGroups = GroupDecoderFor(GroupForm::kVector);

}  // namespace

bool DecodeDataLine(std::string_view line, DecodedLine& decoded) {
    return DecodeDataLine(line, decoded, kVectorGroups);
}

bool DecodeDataLine(std::string_view line, DecodedLine& decoded, GroupDecoder wholeGroups) {
    return DecodeCountedLine(line, decoded, wholeGroups, DataCharacters);
}

bool DecodePlainDataLine(std::string_view line, DecodedLine& decoded) {
    // The only CR and LF are the line end: everything before it is data. A line cut to the
    // 99 characters read has lost its line end, and the rest is data as well.
    return DecodeCountedLine(line, decoded, kVectorGroups, [](std::string_view rest) {
        return rest.ends_with("\r\n") ? rest.substr(0, rest.size() - 2) : rest;
    });
}

}  // namespace quorlen::uu
