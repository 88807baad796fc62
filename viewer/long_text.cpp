/*
 * Splits a text into lines once, when it is built, and decodes single lines on demand from storage
 * it does not own. OfWide and OfBytes set the view and the code page state before they index,
 * since the line starts and the widest line come from these. Reading a line, a part or a range
 * starts from that index; byte text then goes through ReadBytes, which picks the UTF-8 or the
 * character-by-character reader. Offsets in a decoded line count from the line's start, those
 * given to Decode and DecodedPosition from the start of the text.
 */
#include "viewer/long_text.h"

#include <algorithm>
#include <cstring>

#include "platform/code_page.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

template <typename Unit>
bool IsLineEnd(Unit c) {
    return c == Unit('\n') || c == Unit('\r');
}

template <typename Unit>
Unit AsciiLower(Unit c) {
    return c >= Unit('A') && c <= Unit('Z') ? static_cast<Unit>(c + ('a' - 'A')) : c;
}

// True when some unit of the eight bytes at `at` is below 0x0E, the range both line ends are in:
// a lane below borrows into its high bit; lanes at 0x80 and above are masked.
bool AnyLowByte(const char* at) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    uint64_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    // The byte 0x0A less 0x0E is 0xFC, high bit set, so it is reported; 'A' (0x41) leaves 0x33 and
    // is not. A borrow can also mark a 0x0E in the lane above, but only when a lower lane was
    // truly low, so the answer for the whole word stays right.
    return ((bytes - kOnes * 0x0E) & ~bytes & kHighBits) != 0;
}

// The same for four UTF-16 units, against 0x20.
bool AnyLowUnit(const char16_t* at) {
    constexpr uint64_t kSpaces = 0x0020002000200020ULL;
    constexpr uint64_t kHighBits = 0x8000800080008000ULL;
    uint64_t units;
    std::memcpy(&units, at, sizeof units);
    // Tabs and other control characters count as low here too, which only costs speed: the caller
    // then looks at the unit itself.
    return ((units - kSpaces) & ~units & kHighBits) != 0;
}

bool SkipQuietly(const char* at) {
    return !AnyLowByte(at);
}
bool SkipQuietly(const char16_t* at) {
    return !AnyLowUnit(at);
}
template <typename Unit>
constexpr size_t kStride = sizeof(uint64_t) / sizeof(Unit);

// One pass: a line ends at LF, at CR LF, or at a CR alone; runs of units that cannot be a line
// end are passed over a word at a time.
template <typename Unit>
void IndexLinesOf(std::basic_string_view<Unit> text, std::vector<size_t>& starts, size_t& widest) {
    // Walks the line starts after the first, handing each to `found`; the widest line's units.
    const auto walk = [text](auto&& found) {
        size_t widestLine = 0;
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // The bound keeps the eight-byte read inside the text. When a word fails the test, its
            // first unit is examined below and the next try starts one unit on, at any alignment,
            // which memcpy allows.
            while (i + kStride<Unit> <= text.size() && SkipQuietly(text.data() + i)) {
                i += kStride<Unit>;
            }
            // The skip can land exactly on the end, where text[i] would be out of range.
            if (i >= text.size()) {
                break;
            }
            const Unit c = text[i];
            if (!IsLineEnd(c)) {
                continue;
            }
            widestLine = std::max(widestLine, i - start);
            // CR LF is one line end: in "a\r\nb" the CR at 1 moves i to the LF at 2, so the next
            // line starts at 3 with no empty line between.
            if (c == Unit('\r') && i + 1 < text.size() && text[i + 1] == Unit('\n')) {
                ++i;
            }
            start = i + 1;
            // A line end at the very end of the text opens no further line: "a\n" has the one
            // start 0.
            if (start < text.size()) {
                found(start);
            }
        }
        if (start < text.size()) {
            widestLine = std::max(widestLine, text.size() - start);
        }
        return widestLine;
    };
    // Counted first, so that the index of a text of millions of lines is the size it needs,
    // not up to twice that as a growing vector leaves it.
    size_t count = 1;
    walk([&count](size_t) { ++count; });
    starts.clear();
    starts.reserve(count);
    starts.push_back(0);
    widest = walk([&starts](size_t start) { starts.push_back(start); });
}

template <typename Unit>
bool HoldsIgnoringAsciiCase(std::basic_string_view<Unit> text, std::string_view ascii) {
    if (ascii.empty()) {
        return true;
    }
    const auto found =
        std::search(text.begin(), text.end(), ascii.begin(), ascii.end(), [](Unit a, char b) {
            return AsciiLower(a) == static_cast<Unit>(AsciiLower(static_cast<unsigned char>(b)));
        });
    return found != text.end();
}

void Append(LongText::Line& out, char16_t unit, size_t offset) {
    out.text.push_back(unit);
    out.offsets.push_back(static_cast<uint32_t>(offset));
}

// Appends the code point `c` read at `offset`, as one unit or a surrogate pair.
void AppendCodePoint(LongText::Line& out, char32_t c, size_t offset) {
    if (c < 0x10000) {
        Append(out, static_cast<char16_t>(c), offset);
        return;
    }
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give
    // 0xDE00.
    c -= 0x10000;
    Append(out, static_cast<char16_t>(0xD800 + (c >> 10)), offset);
    Append(out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)), offset);
}

// The length of the UTF-8 sequence at the start of `bytes`, with its code point in `c`; an
// ill-formed one is read as U+FFFD over its longest well-formed beginning (at least one byte).
size_t Utf8Sequence(std::string_view bytes, char32_t& c) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        // The second byte's range is narrowed so that 0xE0 cannot start an overlong form and 0xED
        // cannot spell a surrogate. The four-byte leads do the same for overlong forms and for
        // code points above U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        c = kReplacement;
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            c = kReplacement;
            return i;
        }
        const auto next = static_cast<unsigned char>(bytes[i]);
        // The offending byte is not consumed: E2 82 41 gives U+FFFD over two bytes, and the 'A' is
        // read next as itself.
        if (next < low || next > high) {
            c = kReplacement;
            return i;
        }
        low = 0x80;
        high = 0xBF;
        // E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    return length;
}

}  // namespace

LongText LongText::OfWide(std::u16string_view text) {
    LongText out;
    out.wide_ = text;
    out.IndexLines();
    return out;
}

LongText LongText::OfBytes(std::string_view bytes, uint32_t codePage) {
    LongText out;
    out.isBytes_ = true;
    out.bytes_ = bytes;
    // Resolved first, so that a user's code page that is itself UTF-8 takes the UTF-8 path.
    out.codePage_ = codePage == platform::kCpAcp ? platform::AnsiCodePage() : codePage;
    out.utf8_ = out.codePage_ == platform::kCpUtf8;
    if (!out.utf8_ && platform::CodePageIsSingleByte(out.codePage_)) {
        // A filled table is also the sign of a single-byte code page: ReadByCharacter and Part
        // test whether it is empty. Bytes that do not convert to exactly one unit keep U+FFFD.
        out.highBytes_.resize(0x80, kReplacement);
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char one = static_cast<char>(byte);
            std::u16string unit;
            if (platform::AppendMultiByteAsWide(out.codePage_, std::string_view(&one, 1), unit) &&
                unit.size() == 1) {
                out.highBytes_[static_cast<size_t>(byte - 0x80)] = unit[0];
            }
        }
    }
    out.IndexLines();
    return out;
}

bool LongText::ReadsBytesIn(uint32_t codePage) {
    return platform::CodePageKeepsAscii(codePage) && !platform::CodePageHoldsNulBytes(codePage);
}

void LongText::IndexLines() {
    if (isBytes_) {
        IndexLinesOf(bytes_, starts_, widest_);
    } else {
        IndexLinesOf(wide_, starts_, widest_);
    }
}

size_t LongText::LineNext(size_t line) const {
    return line + 1 < starts_.size() ? starts_[line + 1] : Size();
}

size_t LongText::LineEnd(size_t line) const {
    const size_t start = starts_[line];
    size_t end = LineNext(line);
    const auto unitAt = [this](size_t at) {
        return isBytes_ ? static_cast<char16_t>(bytes_[at]) : wide_[at];
    };
    // LF goes before CR, so CR LF loses both units and a lone CR or LF loses one; the start check
    // keeps an empty line from reaching into the line before.
    if (end > start && unitAt(end - 1) == u'\n') {
        --end;
    }
    if (end > start && unitAt(end - 1) == u'\r') {
        --end;
    }
    return end;
}

size_t LongText::LineOf(size_t offset) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<size_t>(it - starts_.begin()) - 1;
}

LongText::Line LongText::Shown(size_t line, size_t maxUnits) const {
    Line out;
    if (line >= starts_.size()) {
        out.offsets.push_back(0);
        return out;
    }
    const size_t start = starts_[line];
    const size_t end = LineEnd(line);
    if (isBytes_) {
        ReadBytes(bytes_.substr(start, end - start), maxUnits, out);
        return out;
    }
    const size_t count = std::min(end - start, maxUnits);
    out.text.assign(wide_.substr(start, count));
    out.offsets.resize(count + 1);
    for (size_t i = 0; i <= count; ++i) {
        out.offsets[i] = static_cast<uint32_t>(i);
    }
    return out;
}

LongText::Line LongText::Part(size_t line, size_t from, size_t count) const {
    // `from` and `count` have no effect here, so a caller must go by the returned offsets.
    if (isBytes_ && !utf8_ && highBytes_.empty()) {
        return Shown(line);
    }
    Line out;
    const size_t start = starts_[line];
    const size_t length = LineEnd(line) - start;
    from = std::min(from, length);
    const auto continues = [this, start](size_t at) {
        return isBytes_ ? utf8_ && (static_cast<unsigned char>(bytes_[start + at]) & 0xC0) == 0x80
                        : (wide_[start + at] & 0xFC00) == 0xDC00;
    };
    size_t first = from;
    // A UTF-8 character has at most three continuation bytes, so a longer run is malformed and is
    // not skipped whole.
    while (first < length && first < from + 3 && continues(first)) {
        ++first;
    }
    // Units skipped at the front come off the count, so the window still ends at from + count:
    // with from 10, count 4 and the first character at 12, 2 units are taken. The inner min stops
    // the subtraction from wrapping.
    const size_t taken = std::min(length - first, count - std::min(count, first - from));
    if (isBytes_) {
        ReadBytes(bytes_.substr(start + first, taken), taken, out);
    } else {
        out.text.assign(wide_.substr(start + first, taken));
        out.offsets.resize(taken + 1);
        for (size_t i = 0; i <= taken; ++i) {
            out.offsets[i] = static_cast<uint32_t>(i);
        }
    }
    for (uint32_t& offset : out.offsets) {
        offset += static_cast<uint32_t>(first);
    }
    return out;
}

void LongText::ReadBytes(std::string_view bytes, size_t maxUnits, Line& out) const {
    const size_t count = std::min(bytes.size(), maxUnits);
    out.text.reserve(count);
    out.offsets.reserve(count + 1);
    if (utf8_) {
        ReadUtf8(bytes, maxUnits, out);
    } else {
        ReadByCharacter(bytes, maxUnits, out);
    }
}

void LongText::ReadUtf8(std::string_view bytes, size_t maxUnits, Line& out) const {
    size_t at = 0;
    // The limit is on bytes read, not on units given, and is checked only between characters, so
    // one that begins before it may run past it.
    while (at < bytes.size() && at < maxUnits) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            Append(out, byte, at);
            ++at;
            continue;
        }
        char32_t c = 0;
        const size_t length = Utf8Sequence(bytes.substr(at), c);
        AppendCodePoint(out, c, at);
        at += length;
    }
    out.offsets.push_back(static_cast<uint32_t>(at));
}

// A character at a time: ASCII as itself, a single-byte code page by its table, any other by
// the shortest run of bytes (up to four) that converts without a replacement character.
void LongText::ReadByCharacter(std::string_view bytes, size_t maxUnits, Line& out) const {
    size_t at = 0;
    std::u16string converted;
    while (at < bytes.size() && at < maxUnits) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            Append(out, byte, at);
            ++at;
            continue;
        }
        if (!highBytes_.empty()) {
            Append(out, highBytes_[byte - 0x80], at);
            ++at;
            continue;
        }
        size_t length = 0;
        for (size_t n = 1; n <= 4 && at + n <= bytes.size(); ++n) {
            converted.clear();
            if (platform::AppendMultiByteAsWide(codePage_, bytes.substr(at, n), converted) &&
                !converted.empty() && converted.find(kReplacement) == std::u16string::npos) {
                length = n;
                break;
            }
        }
        // One byte is given up as U+FFFD and reading resumes at the next, so the loop advances
        // even over bytes that never convert.
        if (length == 0) {
            Append(out, kReplacement, at);
            ++at;
            continue;
        }
        for (const char16_t unit : converted) {
            Append(out, unit, at);
        }
        at += length;
    }
    out.offsets.push_back(static_cast<uint32_t>(at));
}

std::u16string LongText::Decode(size_t from, size_t to) const {
    to = std::min(to, Size());
    std::u16string out;
    if (from >= to) {
        return out;
    }
    if (!isBytes_) {
        out.assign(wide_.substr(from, to - from));
        std::replace(out.begin(), out.end(), u'\0', kReplacement);
        return out;
    }
    for (size_t line = LineOf(from); line < starts_.size() && starts_[line] < to; ++line) {
        const size_t start = starts_[line];
        const size_t end = LineEnd(line);
        if (from < end) {
            const Line shown = Shown(line);
            for (size_t unit = 0; unit < shown.text.size(); ++unit) {
                const size_t at = start + shown.offsets[unit];
                // A character belongs to the range when its first byte does: one that begins
                // before `from` is left out, one that begins before `to` comes whole.
                if (at >= from && at < to) {
                    out.push_back(shown.text[unit] == u'\0' ? kReplacement : shown.text[unit]);
                }
            }
        }
        for (size_t at = std::max(end, from); at < std::min(LineNext(line), to); ++at) {
            out.push_back(static_cast<char16_t>(bytes_[at]));
        }
    }
    return out;
}

size_t LongText::DecodedPosition(size_t offset) const {
    offset = std::min(offset, Size());
    const size_t target = LineOf(offset);
    size_t position = 0;
    // In "a\r\nb" offset 3 is position 2: one unit for the 'a' and one separator for the CR LF.
    // Byte text has each line before the target decoded again, so the cost grows with the offset.
    for (size_t line = 0; line < target; ++line) {
        position += (isBytes_ ? Shown(line).text.size() : LineEnd(line) - starts_[line]) +
                    (LineNext(line) > LineEnd(line) ? 1 : 0);
    }
    if (offset >= LineEnd(target)) {
        return position +
               (isBytes_ ? Shown(target).text.size() : LineEnd(target) - starts_[target]);
    }
    const Line shown = Shown(target);
    // An offset inside a multi-byte character goes on to the first unit after it.
    const auto it = std::lower_bound(shown.offsets.begin(), shown.offsets.end(),
                                     static_cast<uint32_t>(offset - starts_[target]));
    return position + static_cast<size_t>(it - shown.offsets.begin());
}

bool LongText::LineMayHold(size_t line, std::string_view ascii) const {
    const size_t start = starts_[line];
    const size_t end = LineEnd(line);
    // The units are compared undecoded, so in a double-byte code page a trail byte can match by
    // chance; a true answer still has to be checked on the decoded line.
    return isBytes_ ? HoldsIgnoringAsciiCase(bytes_.substr(start, end - start), ascii)
                    : HoldsIgnoringAsciiCase(wide_.substr(start, end - start), ascii);
}
