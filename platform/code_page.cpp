// Code-page conversion to UTF-16 on glibc's iconv. Single-byte code pages go through a 256-entry
// table built once per code page; the multi-byte ones through one cached iconv descriptor each.
#include "platform/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/utf8.h"
#include "platform/locale.h"

namespace platform {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr const char* kUtf16Name =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// kUtf8 and kWindows1252 are decoded here without iconv: the two code pages nearly every
// message needs, so that most messages never load a converter module.
enum class Kind { kSingleByte, kMultiByte, kHz, kIso2022Jp, kUtf8, kWindows1252 };

struct CodePageEntry {
    uint32_t codePage;
    const char* iconvName;
    Kind kind;
};

// HZ (52936) is decoded here: glibc lacks it, so only its GB2312 pairs go through iconv.
// ISO-2022-JP (50220) too: Windows reads its JIS X 0208 pairs as the CP932 characters at the
// same place (NEC row 13 included, which glibc's ISO-2022-JP lacks), so the pairs go through
// iconv's CP932 as Shift_JIS bytes.
constexpr CodePageEntry kCodePages[] = {
    {65001, "UTF-8", Kind::kUtf8},
    {65000, "UTF-7", Kind::kMultiByte},
    {866, "CP866", Kind::kSingleByte},
    {874, "CP874", Kind::kSingleByte},
    {932, "CP932", Kind::kMultiByte},
    {936, "CP936", Kind::kMultiByte},
    {949, "CP949", Kind::kMultiByte},
    {950, "CP950", Kind::kMultiByte},
    {1250, "CP1250", Kind::kSingleByte},
    {1251, "CP1251", Kind::kSingleByte},
    {1252, "CP1252", Kind::kWindows1252},
    {1253, "CP1253", Kind::kSingleByte},
    {1254, "CP1254", Kind::kSingleByte},
    {1255, "CP1255", Kind::kSingleByte},
    {1256, "CP1256", Kind::kSingleByte},
    {1257, "CP1257", Kind::kSingleByte},
    {1258, "CP1258", Kind::kSingleByte},
    {1361, "JOHAB", Kind::kMultiByte},
    {20866, "KOI8-R", Kind::kSingleByte},
    {21866, "KOI8-U", Kind::kSingleByte},
    {20932, "EUC-JP", Kind::kMultiByte},
    {28591, "ISO-8859-1", Kind::kSingleByte},
    {28592, "ISO-8859-2", Kind::kSingleByte},
    {28593, "ISO-8859-3", Kind::kSingleByte},
    {28594, "ISO-8859-4", Kind::kSingleByte},
    {28595, "ISO-8859-5", Kind::kSingleByte},
    {28596, "ISO-8859-6", Kind::kSingleByte},
    {28597, "ISO-8859-7", Kind::kSingleByte},
    {28598, "ISO-8859-8", Kind::kSingleByte},
    {28599, "ISO-8859-9", Kind::kSingleByte},
    {28600, "ISO-8859-10", Kind::kSingleByte},
    {28601, "ISO-8859-11", Kind::kSingleByte},
    {28603, "ISO-8859-13", Kind::kSingleByte},
    {28604, "ISO-8859-14", Kind::kSingleByte},
    {28605, "ISO-8859-15", Kind::kSingleByte},
    {50220, "CP932", Kind::kIso2022Jp},
    {50225, "ISO-2022-KR", Kind::kMultiByte},
    {52936, "GB2312", Kind::kHz},
    {51950, "EUC-TW", Kind::kMultiByte},
    {54936, "GB18030", Kind::kMultiByte},
};
constexpr std::size_t kCodePageCount = std::size(kCodePages);

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// Appends the conversion of `src` through `cd` to `out`. Each invalid byte becomes U+FFFD and
// the conversion goes on after it; an incomplete sequence at the end becomes one U+FFFD.
void DecodeWithIconv(iconv_t cd, std::string_view src, std::u16string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::size_t used = out.size();
    out.resize(used + src.size() + 16);
    char* in = const_cast<char*>(src.data());
    std::size_t inLeft = src.size();
    bool flushing = false;
    for (;;) {
        char* outStart = reinterpret_cast<char*>(out.data() + used);
        char* outPtr = outStart;
        std::size_t outLeft = (out.size() - used) * sizeof(char16_t);
        const std::size_t answer = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                            : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        used += static_cast<std::size_t>(outPtr - outStart) / sizeof(char16_t);
        if (answer != static_cast<std::size_t>(-1)) {
            if (flushing) {
                break;
            }
            flushing = true;  // emit what a stateful code page still holds
            continue;
        }
        if (error == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        if (flushing) {
            break;
        }
        if (used == out.size()) {
            out.resize(out.size() * 2 + 16);
        }
        out[used++] = kReplacement;
        if (error == EILSEQ && inLeft > 0) {
            ++in;
            --inLeft;
        } else {
            inLeft = 0;
        }
    }
    out.resize(used);
}

// Windows-1252 is ISO-8859-1 but for 0x80 to 0x9F, where it has the typographic characters;
// the five bytes it leaves unassigned read as U+FFFD, as iconv's CP1252 reads them.
constexpr std::array<char16_t, 32> kWindows1252From80 = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Whether `text` ends inside a sequence that it begins: a lead byte and nothing but trail
// bytes after it, fewer than the lead announces. iconv measures five- and six-byte forms too,
// only to refuse them once they are read whole.
bool EndsInsideSequence(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
                               : (lead & 0xF0) == 0xE0      ? 3
                               : (lead & 0xF8) == 0xF0      ? 4
                               : (lead & 0xFC) == 0xF8      ? 5
                               : (lead & 0xFE) == 0xFC      ? 6
                                                            : 0;
    return text.size() < length && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
           });
}

// UTF-8 read as glibc's iconv reads it and DecodeWithIconv answers for it: a sequence that is
// not well-formed gives U+FFFD for its first byte and the reading goes on at the next byte; a
// sequence the text ends inside gives one U+FFFD and ends the text.
// Writes the units of `src` at `to`, which has room for one unit per byte (no byte gives more
// than one unit; a four-byte sequence gives two), and answers how many were written.
std::size_t WriteUtf8AsWide(std::string_view src, char16_t* const to) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < src.size()) {
        const std::size_t ascii = quorlen::AsciiRunLength(src.substr(i));
        if (ascii > 0) {
            std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(i), ascii, to + used);
            used += ascii;
            i += ascii;
            continue;
        }
        char32_t c = 0;
        if (const std::size_t length = quorlen::DecodeUtf8Sequence(src, i, c); length > 0) {
            used += quorlen::WriteUtf16(c, to + used);
            i += length;
            continue;
        }
        to[used++] = kReplacement;
        if (EndsInsideSequence(src.substr(i))) {
            break;
        }
        ++i;
    }
    return used;
}

void AppendUtf8AsWide(std::string_view src, std::u16string& out) {
    const std::size_t start = out.size();
    out.resize(start + src.size());
    out.resize(start + WriteUtf8AsWide(src, out.data() + start));
}

class Converter {
  public:
    explicit Converter(const CodePageEntry& entry) : entry_(entry) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (descriptor_ != kNoDescriptor) {
            iconv_close(descriptor_);
        }
    }

    // False when the system cannot convert this code page. `shortcut` lets a leading ASCII
    // run skip iconv where that gives the same text.
    bool Append(std::string_view src, std::u16string& out, bool shortcut = true) {
        EnsurePrepared();
        if (!available_) {
            return false;
        }
        switch (entry_.kind) {
            case Kind::kSingleByte:
            case Kind::kWindows1252:
                AppendSingleByte(src, out, shortcut);
                break;
            case Kind::kUtf8:
                if (!shortcut) {
                    // The reference the decoding here is checked against.
                    const std::lock_guard<std::mutex> lock(mutex_);
                    if (!OpenDescriptor()) {
                        return false;
                    }
                    DecodeWithIconv(descriptor_, src, out);
                    break;
                }
                AppendUtf8AsWide(src, out);
                break;
            case Kind::kMultiByte: {
                const std::size_t direct = shortcut ? DirectPrefix(src) : 0;
                WidenAscii(src.substr(0, direct), out);
                if (direct < src.size()) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    DecodeWithIconv(descriptor_, src.substr(direct), out);
                }
                break;
            }
            case Kind::kHz:
                AppendHz(src, out);
                break;
            case Kind::kIso2022Jp:
                AppendIso2022Jp(src, out);
                break;
        }
        return true;
    }

    bool HoldsNulBytes() {
        EnsurePrepared();
        return wideUnits_;
    }

    bool KeepsAscii() {
        EnsurePrepared();
        return asciiDirect_;
    }

    // UTF-8 read the way Append reads it; it converts straight into a caller's buffer.
    bool IsUtf8() const { return entry_.kind == Kind::kUtf8; }

    // Single-byte code pages convert straight into a caller's buffer; false if not single-byte.
    bool IsSingleByte() {
        EnsurePrepared();
        return available_ &&
               (entry_.kind == Kind::kSingleByte || entry_.kind == Kind::kWindows1252);
    }

    // The length of the leading run of `src` that widens byte for byte: its ASCII prefix where
    // iconv maps every ASCII byte to itself, else 0. The run ends at a character boundary, so
    // the rest converts as if it stood alone.
    std::size_t DirectPrefix(std::string_view src) {
        EnsurePrepared();
        if (!asciiDirect_) {
            return 0;
        }
        return quorlen::AsciiRunLength(src);
    }

    // `src.size()` units into `dst`, eight ASCII bytes at a time where the table keeps ASCII.
    void WidenThroughTable(std::string_view src, char16_t* dst, bool shortcut = true) const {
        std::size_t i = 0;
        if (asciiDirect_ && shortcut) {
            for (; i + 8 <= src.size(); i += 8) {
                if (!quorlen::EightBytesAreAscii(src.data() + i)) {
                    for (std::size_t k = i; k < i + 8; ++k) {
                        dst[k] = byteTable_[static_cast<unsigned char>(src[k])];
                    }
                    continue;
                }
                for (std::size_t k = i; k < i + 8; ++k) {
                    dst[k] = static_cast<unsigned char>(src[k]);
                }
            }
        }
        for (; i < src.size(); ++i) {
            dst[i] = byteTable_[static_cast<unsigned char>(src[i])];
        }
    }

    static void WidenAscii(std::string_view ascii, std::u16string& out) {
        const std::size_t start = out.size();
        out.resize(start + ascii.size());
        std::copy(ascii.begin(), ascii.end(), out.begin() + static_cast<std::ptrdiff_t>(start));
    }

  private:
    // Prepared once, thread-safely; after that a flag read is all it costs.
    void EnsurePrepared() {
        if (!prepared_.load(std::memory_order_acquire)) {
            std::call_once(ready_, [this] {
                Prepare();
                prepared_.store(true, std::memory_order_release);
            });
        }
    }

    void Prepare() {
        if (entry_.kind == Kind::kUtf8) {
            available_ = true;
            asciiDirect_ = true;
            return;
        }
        if (entry_.kind == Kind::kWindows1252) {
            available_ = true;
            for (int byte = 0; byte < 256; ++byte) {
                byteTable_[static_cast<std::size_t>(byte)] = byte >= 0x80 && byte < 0xA0
                                                                 ? kWindows1252From80[byte - 0x80]
                                                                 : static_cast<char16_t>(byte);
            }
            asciiDirect_ = true;
            return;
        }
        if (!OpenDescriptor()) {
            return;
        }
        available_ = true;
        if (entry_.kind == Kind::kSingleByte) {
            BuildByteTable();
            asciiDirect_ = TableKeepsAscii();
        } else if (entry_.kind == Kind::kHz) {
            BuildPairTable(EucPair);
        } else if (entry_.kind == Kind::kIso2022Jp) {
            BuildPairTable(ShiftJisPair);
        } else {
            asciiDirect_ = AsciiConvertsToItself();
            wideUnits_ = !asciiDirect_ && SpellsAsciiInWideUnits();
        }
    }

    // Whether a letter is spelt in two or four bytes, NULs among them (UTF-16, UTF-32, UCS-2).
    bool SpellsAsciiInWideUnits() {
        using namespace std::string_view_literals;
        for (const std::string_view letter : {"A\0"sv, "\0A"sv, "A\0\0\0"sv, "\0\0\0A"sv}) {
            std::u16string unit;
            DecodeWithIconv(descriptor_, letter, unit);
            if (unit == u"A") {
                return true;
            }
        }
        return false;
    }

    // The iconv descriptor, opened on first use; false when the system lacks the code page.
    bool OpenDescriptor() {
        if (descriptor_ == kNoDescriptor) {
            descriptor_ = iconv_open(kUtf16Name, entry_.iconvName);
        }
        return descriptor_ != kNoDescriptor;
    }

    bool TableKeepsAscii() const {
        for (int byte = 0; byte < 0x80; ++byte) {
            if (byteTable_[static_cast<std::size_t>(byte)] != static_cast<char16_t>(byte)) {
                return false;
            }
        }
        return true;
    }

    // Each ASCII byte on its own, since stateful code pages (ISO-2022-*, UTF-7) give ESC, SO,
    // SI or '+' another meaning and a trail byte could pair with what precedes it.
    bool AsciiConvertsToItself() {
        for (int byte = 0; byte < 0x80; ++byte) {
            const char c = static_cast<char>(byte);
            std::u16string unit;
            DecodeWithIconv(descriptor_, std::string_view(&c, 1), unit);
            if (unit.size() != 1 || unit[0] != static_cast<char16_t>(byte)) {
                return false;
            }
        }
        return true;
    }

    // One unit for a byte sequence, or U+FFFD when it converts to anything but one unit.
    char16_t ConvertOne(std::string_view bytes) {
        std::u16string unit;
        DecodeWithIconv(descriptor_, bytes, unit);
        return unit.size() == 1 ? unit[0] : kReplacement;
    }

    // Each byte alone, so code pages that glibc composes (1255, 1258) keep the marks apart.
    void BuildByteTable() {
        byteTable_[0] = 0;
        for (int byte = 1; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            byteTable_[static_cast<std::size_t>(byte)] = ConvertOne(std::string_view(&c, 1));
        }
    }

    // The character of every 7-bit pair (0x21 to 0x7E each), converted once through the
    // descriptor as the bytes `encode` makes of it.
    template <typename Encode>
    void BuildPairTable(Encode encode) {
        pairTable_ = std::make_unique<std::array<char16_t, kPairCells * kPairCells>>();
        for (int row = 0; row < kPairCells; ++row) {
            for (int cell = 0; cell < kPairCells; ++cell) {
                const std::array<char, 2> pair = encode(0x21 + row, 0x21 + cell);
                (*pairTable_)[static_cast<std::size_t>(row * kPairCells + cell)] =
                    ConvertOne(std::string_view(pair.data(), pair.size()));
            }
        }
    }

    // GB2312 in EUC form: both bytes with the high bit set.
    static std::array<char, 2> EucPair(int high, int low) {
        return {static_cast<char>(0x80 | high), static_cast<char>(0x80 | low)};
    }

    // The Shift_JIS bytes of a JIS X 0208 pair: two rows share one lead byte.
    static std::array<char, 2> ShiftJisPair(int high, int low) {
        const int lead = ((high + 1) >> 1) + (high <= 0x5E ? 0x70 : 0xB0);
        int trail = low + 0x7E;
        if ((high & 1) != 0) {
            trail = low + (low >= 0x60 ? 0x20 : 0x1F);
        }
        return {static_cast<char>(lead), static_cast<char>(trail)};
    }

    void AppendSingleByte(std::string_view src, std::u16string& out, bool shortcut) const {
        const std::size_t start = out.size();
        out.resize(start + src.size());
        WidenThroughTable(src, out.data() + start, shortcut);
    }

    static bool IsPairByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

    // HZ: ASCII by default; "~{" enters GB2312 (two 7-bit bytes per character), "~}" leaves it,
    // "~~" is a tilde and "~" before a line end joins the lines.
    void AppendHz(std::string_view src, std::u16string& out) const {
        bool gb = false;
        const std::size_t n = src.size();
        std::size_t i = 0;
        while (i < n) {
            const auto c = static_cast<unsigned char>(src[i]);
            const auto next = i + 1 < n ? static_cast<unsigned char>(src[i + 1]) : 0u;
            if (c == '~' && i + 1 < n) {
                if (gb && next == '}') {
                    gb = false;
                    i += 2;
                    continue;
                }
                if (!gb) {
                    if (next == '~') {
                        out.push_back(u'~');
                        i += 2;
                    } else if (next == '{') {
                        gb = true;
                        i += 2;
                    } else if (next == '\n') {
                        i += 2;
                    } else if (next == '\r' && i + 2 < n && src[i + 2] == '\n') {
                        i += 3;
                    } else {
                        out.push_back(kReplacement);
                        ++i;
                    }
                    continue;
                }
            }
            if (c >= 0x80) {
                out.push_back(kReplacement);
                ++i;
            } else if (gb && IsPairByte(c)) {
                if (i + 1 < n && IsPairByte(static_cast<unsigned char>(next))) {
                    out.push_back(PairCharacter(c, static_cast<unsigned char>(next)));
                    i += 2;
                } else {
                    out.push_back(kReplacement);
                    ++i;
                }
            } else if (c == '~') {
                out.push_back(kReplacement);  // a tilde with nothing after it
                ++i;
            } else {
                out.push_back(static_cast<char16_t>(c));
                ++i;
            }
        }
    }

    char16_t PairCharacter(unsigned char high, unsigned char low) const {
        if (high < 0x21 || low < 0x21 || high - 0x21 >= kPairCells || low - 0x21 >= kPairCells) {
            return kReplacement;
        }
        return (*pairTable_)[static_cast<std::size_t>((high - 0x21) * kPairCells + (low - 0x21))];
    }

    enum class JisMode { kAscii, kKatakana, kJisX0208, kUnsupported };

    // The mode an ISO-2022-JP escape at the start of `src` selects, and its length; 0 for an
    // escape this reading does not know. ESC & @ (the 1990 revision announcer) changes nothing.
    static std::size_t JisEscape(std::string_view src, JisMode& mode) {
        struct Escape {
            std::string_view bytes;
            JisMode mode;
        };
        static constexpr Escape kEscapes[] = {
            {"\x1B(B", JisMode::kAscii},        {"\x1B(J", JisMode::kAscii},
            {"\x1B(I", JisMode::kKatakana},     {"\x1B$@", JisMode::kJisX0208},
            {"\x1B$B", JisMode::kJisX0208},     {"\x1B$(B", JisMode::kJisX0208},
            {"\x1B$(D", JisMode::kUnsupported},
        };
        for (const Escape& escape : kEscapes) {
            if (src.starts_with(escape.bytes)) {
                mode = escape.mode;
                return escape.bytes.size();
            }
        }
        return src.starts_with("\x1B&@") ? 3 : 0;
    }

    // ISO-2022-JP as Windows reads it: ASCII (JIS-Roman read as ASCII), half-width katakana by
    // ESC ( I or between SO and SI, and JIS X 0208 pairs through the CP932 table. Controls and
    // blanks stand for themselves in every mode; whatever else no mode explains is U+FFFD.
    void AppendIso2022Jp(std::string_view src, std::u16string& out) const {
        JisMode mode = JisMode::kAscii;
        bool shiftedOut = false;
        const std::size_t n = src.size();
        std::size_t i = 0;
        while (i < n) {
            const auto c = static_cast<unsigned char>(src[i]);
            if (c == 0x1B) {
                const std::size_t length = JisEscape(src.substr(i), mode);
                if (length > 0) {
                    shiftedOut = false;
                    i += length;
                } else {
                    out.push_back(kReplacement);
                    ++i;
                }
                continue;
            }
            if (c == 0x0E || c == 0x0F) {
                shiftedOut = c == 0x0E;
                ++i;
                continue;
            }
            if (c >= 0x80) {
                out.push_back(kReplacement);
                ++i;
                continue;
            }
            if (!IsPairByte(c)) {
                out.push_back(static_cast<char16_t>(c));
                ++i;
                continue;
            }
            if (shiftedOut || mode == JisMode::kKatakana) {
                out.push_back(c <= 0x5F ? static_cast<char16_t>(0xFF61 + (c - 0x21))
                                        : kReplacement);
                ++i;
            } else if (mode == JisMode::kAscii) {
                out.push_back(static_cast<char16_t>(c));
                ++i;
            } else if (i + 1 < n && IsPairByte(static_cast<unsigned char>(src[i + 1]))) {
                out.push_back(mode == JisMode::kJisX0208
                                  ? PairCharacter(c, static_cast<unsigned char>(src[i + 1]))
                                  : kReplacement);
                i += 2;
            } else {
                out.push_back(kReplacement);
                ++i;
            }
        }
    }

    static constexpr int kPairCells = 94;

    const CodePageEntry& entry_;
    std::once_flag ready_;
    std::atomic<bool> prepared_{false};
    bool available_ = false;
    bool asciiDirect_ = false;
    bool wideUnits_ = false;
    iconv_t descriptor_ = kNoDescriptor;
    std::mutex mutex_;  // an iconv descriptor holds state; one conversion at a time
    std::array<char16_t, 256> byteTable_{};
    std::unique_ptr<std::array<char16_t, kPairCells * kPairCells>> pairTable_;
};

// The converter of a code page (CP_ACP resolved), or null for a code page it doesn't know.
// Converters for character sets that only the system's converter knows by name, numbered from
// kFirstNamedCodePage in the order they were first asked for. Names and count are bounded, so
// a message naming many sets cannot grow this without limit.
class NamedConverters {
  public:
    static NamedConverters& Instance() {
        static NamedConverters instance;
        return instance;
    }

    uint32_t CodePageOf(std::string_view name) {
        if (!IsPlainName(name)) {
            return 0;
        }
        std::string key(name);
        for (char& c : key) {
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (const auto known = byName_.find(key); known != byName_.end()) {
                return known->second;
            }
            if (converters_.size() >= kMaxNamedConverters || unknown_.contains(key)) {
                return 0;
            }
        }
        // The system is asked once for each name, known or not (messages name the same unknown
        // sets again and again), and without the lock: asking loads the system's converter
        // module, which the threads asking for names already known must not wait for.
        const bool systemKnows = SystemKnows(key);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const auto known = byName_.find(key); known != byName_.end()) {
            return known->second;  // another thread asked at the same time
        }
        if (!systemKnows) {
            if (unknown_.size() < kMaxUnknownNames) {
                unknown_.insert(std::move(key));
            }
            return 0;
        }
        if (converters_.size() >= kMaxNamedConverters) {
            return 0;
        }
        const std::string& stored = names_.emplace_back(std::move(key));
        const CodePageEntry& entry = entries_.emplace_back(
            CodePageEntry{kFirstNamedCodePage + static_cast<uint32_t>(converters_.size()),
                          stored.c_str(), Kind::kMultiByte});
        converters_.push_back(std::make_unique<Converter>(entry));
        byName_.emplace(stored, entry.codePage);
        return entry.codePage;
    }

    Converter* Find(uint32_t codePage) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t index = codePage - kFirstNamedCodePage;
        return codePage >= kFirstNamedCodePage && index < converters_.size()
                   ? converters_[index].get()
                   : nullptr;
    }

  private:
    static constexpr std::size_t kMaxNamedConverters = 256;
    static constexpr std::size_t kMaxUnknownNames = 1024;
    static constexpr std::size_t kMaxNameLength = 40;

    // Letters, digits and the punctuation of registered names only: no '/', so the name can
    // carry no conversion suffix, and no blank.
    static bool IsPlainName(std::string_view name) {
        if (name.empty() || name.size() > kMaxNameLength) {
            return false;
        }
        return std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::strchr("-_.:+()", c) != nullptr;
        });
    }

    static bool SystemKnows(const std::string& name) {
        const iconv_t probe = iconv_open(kUtf16Name, name.c_str());
        if (probe == kNoDescriptor) {
            return false;
        }
        iconv_close(probe);
        return true;
    }

    std::mutex mutex_;
    std::deque<std::string> names_;  // stable storage for the entries' names
    std::deque<CodePageEntry> entries_;
    std::vector<std::unique_ptr<Converter>> converters_;
    std::unordered_map<std::string, uint32_t> byName_;
    std::unordered_set<std::string> unknown_;
};

// Each made when first asked for: a process reads a few code pages, and making all of them
// touched some 23 KiB of fresh memory at the first conversion.
Converter* BuiltInConverter(std::size_t index) {
    static std::array<std::once_flag, kCodePageCount> made;
    static std::array<std::unique_ptr<Converter>, kCodePageCount> converters;
    // Every header value asks for its converter: once one is made, a load answers without the
    // cost of call_once.
    static std::array<std::atomic<Converter*>, kCodePageCount> madeOnes{};
    if (Converter* const ready = madeOnes[index].load(std::memory_order_acquire)) {
        return ready;
    }
    std::call_once(made[index],
                   [index] { converters[index] = std::make_unique<Converter>(kCodePages[index]); });
    Converter* const converter = converters[index].get();
    madeOnes[index].store(converter, std::memory_order_release);
    return converter;
}

// Where a code page sits in the built-in table; kCodePageCount for one that is not there.
std::size_t BuiltInIndex(uint32_t codePage) {
    for (std::size_t i = 0; i < kCodePageCount; ++i) {
        if (kCodePages[i].codePage == codePage) {
            return i;
        }
    }
    return kCodePageCount;
}

Converter* ConverterFor(uint32_t codePage) {
    // The ANSI code page, which every name and plain value is read in, is looked up once.
    if (codePage == kCpAcp) {
        static const std::size_t ansiIndex = BuiltInIndex(AnsiCodePage());
        if (ansiIndex < kCodePageCount) {
            return BuiltInConverter(ansiIndex);
        }
        codePage = AnsiCodePage();
    }
    if (const std::size_t index = BuiltInIndex(codePage); index < kCodePageCount) {
        return BuiltInConverter(index);
    }
    return NamedConverters::Instance().Find(codePage);
}

}  // namespace

uint32_t CodePageOfCharsetName(std::string_view name) {
    return NamedConverters::Instance().CodePageOf(name);
}

uint32_t AnsiCodePage() {
    static const uint32_t codePage = [] {
        const uint32_t fromLocale = LocaleCodePageNumber(GetUserDefaultLCID());
        return fromLocale != 0 ? fromLocale : 1252u;
    }();
    return codePage;
}

bool CodePageHoldsNulBytes(uint32_t codePage) {
    Converter* converter = ConverterFor(codePage);
    return converter != nullptr && converter->HoldsNulBytes();
}

bool CodePageKeepsAscii(uint32_t codePage) {
    Converter* converter = ConverterFor(codePage);
    return converter != nullptr && converter->KeepsAscii();
}

bool CodePageIsSingleByte(uint32_t codePage) {
    Converter* converter = ConverterFor(codePage);
    return converter != nullptr && converter->IsSingleByte();
}

int32_t MultiByteToWide(uint32_t codePage, const char* src, char16_t* dst, int32_t dstSize) {
    if (dst == nullptr || dstSize <= 0) {
        return 0;
    }
    dst[0] = 0;
    Converter* converter = ConverterFor(codePage);
    if (src == nullptr || converter == nullptr) {
        return 0;
    }
    const std::string_view text(src);
    const auto capacity = static_cast<std::size_t>(dstSize);
    if (converter->IsSingleByte()) {
        if (text.size() + 1 > capacity) {
            return 0;
        }
        converter->WidenThroughTable(text, dst);
        dst[text.size()] = 0;
        return static_cast<int32_t>(text.size() + 1);
    }
    // UTF-8 never gives more units than it has bytes: with room for that, it is written in
    // place rather than into a text of its own and copied.
    if (converter->IsUtf8() && text.size() + 1 <= capacity) {
        const std::size_t used = WriteUtf8AsWide(text, dst);
        dst[used] = 0;
        return static_cast<int32_t>(used + 1);
    }
    if (converter->DirectPrefix(text) == text.size()) {
        if (text.size() + 1 > capacity) {
            return 0;
        }
        std::copy(text.begin(), text.end(), dst);
        dst[text.size()] = 0;
        return static_cast<int32_t>(text.size() + 1);
    }
    std::u16string wide;
    if (!converter->Append(text, wide) || wide.size() + 1 > capacity) {
        return 0;
    }
    std::memcpy(dst, wide.data(), wide.size() * sizeof(char16_t));
    dst[wide.size()] = 0;
    return static_cast<int32_t>(wide.size() + 1);
}

namespace {

bool AppendThroughConverter(uint32_t codePage, std::string_view src, std::u16string& out,
                            bool shortcut) {
    Converter* converter = ConverterFor(codePage);
    if (converter == nullptr) {
        return false;
    }
    const std::size_t before = out.size();
    if (!converter->Append(src, out, shortcut)) {
        out.resize(before);
        return false;
    }
    return true;
}

}  // namespace

bool AppendMultiByteAsWide(uint32_t codePage, std::string_view src, std::u16string& out) {
    return AppendThroughConverter(codePage, src, out, true);
}

bool AppendMultiByteAsWideThroughIconv(uint32_t codePage, std::string_view src,
                                       std::u16string& out) {
    return AppendThroughConverter(codePage, src, out, false);
}

}  // namespace platform
