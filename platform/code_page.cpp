// Code-page conversion to UTF-16 on glibc's iconv. Single-byte code pages go through a 256-entry
// table built once per code page; the multi-byte ones through one cached iconv descriptor each.
#include "platform/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/locale.h"

namespace platform {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr const char* kUtf16Name =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

enum class Kind { kSingleByte, kMultiByte, kHz };

struct CodePageEntry {
    uint32_t codePage;
    const char* iconvName;
    Kind kind;
};

// HZ (52936) is decoded here: glibc lacks it, so only its GB2312 pairs go through iconv.
constexpr CodePageEntry kCodePages[] = {
    {65001, "UTF-8", Kind::kMultiByte},        {65000, "UTF-7", Kind::kMultiByte},
    {866, "CP866", Kind::kSingleByte},         {874, "CP874", Kind::kSingleByte},
    {932, "CP932", Kind::kMultiByte},          {936, "CP936", Kind::kMultiByte},
    {949, "CP949", Kind::kMultiByte},          {950, "CP950", Kind::kMultiByte},
    {1250, "CP1250", Kind::kSingleByte},       {1251, "CP1251", Kind::kSingleByte},
    {1252, "CP1252", Kind::kSingleByte},       {1253, "CP1253", Kind::kSingleByte},
    {1254, "CP1254", Kind::kSingleByte},       {1255, "CP1255", Kind::kSingleByte},
    {1256, "CP1256", Kind::kSingleByte},       {1257, "CP1257", Kind::kSingleByte},
    {1258, "CP1258", Kind::kSingleByte},       {1361, "JOHAB", Kind::kMultiByte},
    {20866, "KOI8-R", Kind::kSingleByte},      {21866, "KOI8-U", Kind::kSingleByte},
    {20932, "EUC-JP", Kind::kMultiByte},       {28591, "ISO-8859-1", Kind::kSingleByte},
    {28592, "ISO-8859-2", Kind::kSingleByte},  {28593, "ISO-8859-3", Kind::kSingleByte},
    {28594, "ISO-8859-4", Kind::kSingleByte},  {28595, "ISO-8859-5", Kind::kSingleByte},
    {28596, "ISO-8859-6", Kind::kSingleByte},  {28597, "ISO-8859-7", Kind::kSingleByte},
    {28598, "ISO-8859-8", Kind::kSingleByte},  {28599, "ISO-8859-9", Kind::kSingleByte},
    {28600, "ISO-8859-10", Kind::kSingleByte}, {28601, "ISO-8859-11", Kind::kSingleByte},
    {28603, "ISO-8859-13", Kind::kSingleByte}, {28604, "ISO-8859-14", Kind::kSingleByte},
    {28605, "ISO-8859-15", Kind::kSingleByte}, {50220, "ISO-2022-JP", Kind::kMultiByte},
    {50225, "ISO-2022-KR", Kind::kMultiByte},  {52936, "GB2312", Kind::kHz},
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
        std::call_once(ready_, [this] { Prepare(); });
        if (!available_) {
            return false;
        }
        switch (entry_.kind) {
            case Kind::kSingleByte:
                AppendSingleByte(src, out, shortcut);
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
        }
        return true;
    }

    // Single-byte code pages convert straight into a caller's buffer; false if not single-byte.
    bool IsSingleByte() {
        std::call_once(ready_, [this] { Prepare(); });
        return available_ && entry_.kind == Kind::kSingleByte;
    }

    // The length of the leading run of `src` that widens byte for byte: its ASCII prefix where
    // iconv maps every ASCII byte to itself, else 0. The run ends at a character boundary, so
    // the rest converts as if it stood alone.
    std::size_t DirectPrefix(std::string_view src) {
        std::call_once(ready_, [this] { Prepare(); });
        if (!asciiDirect_) {
            return 0;
        }
        std::size_t n = 0;
        while (n < src.size() && static_cast<unsigned char>(src[n]) < 0x80) {
            ++n;
        }
        return n;
    }

    // `src.size()` units into `dst`, eight ASCII bytes at a time where the table keeps ASCII.
    void WidenThroughTable(std::string_view src, char16_t* dst, bool shortcut = true) const {
        constexpr uint64_t kHighBits = 0x8080808080808080u;
        std::size_t i = 0;
        if (asciiDirect_ && shortcut) {
            for (; i + 8 <= src.size(); i += 8) {
                uint64_t word;
                std::memcpy(&word, src.data() + i, sizeof word);
                if ((word & kHighBits) != 0) {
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
    void Prepare() {
        descriptor_ = iconv_open(kUtf16Name, entry_.iconvName);
        if (descriptor_ == kNoDescriptor) {
            return;
        }
        available_ = true;
        if (entry_.kind == Kind::kSingleByte) {
            BuildByteTable();
            asciiDirect_ = TableKeepsAscii();
        } else if (entry_.kind == Kind::kHz) {
            BuildGbTable();
        } else {
            asciiDirect_ = AsciiConvertsToItself();
        }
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

    void BuildGbTable() {
        gbTable_ = std::make_unique<std::array<char16_t, kGbCells * kGbCells>>();
        for (int row = 0; row < kGbCells; ++row) {
            for (int cell = 0; cell < kGbCells; ++cell) {
                const char pair[2] = {static_cast<char>(0xA1 + row),
                                      static_cast<char>(0xA1 + cell)};
                (*gbTable_)[static_cast<std::size_t>(row * kGbCells + cell)] =
                    ConvertOne(std::string_view(pair, 2));
            }
        }
    }

    void AppendSingleByte(std::string_view src, std::u16string& out, bool shortcut) const {
        const std::size_t start = out.size();
        out.resize(start + src.size());
        WidenThroughTable(src, out.data() + start, shortcut);
    }

    static bool IsGbByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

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
            } else if (gb && IsGbByte(c)) {
                if (i + 1 < n && IsGbByte(static_cast<unsigned char>(next))) {
                    out.push_back(GbCharacter(c, static_cast<unsigned char>(next)));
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

    char16_t GbCharacter(unsigned char high, unsigned char low) const {
        if (high < 0x21 || low < 0x21 || high - 0x21 >= kGbCells || low - 0x21 >= kGbCells) {
            return kReplacement;
        }
        return (*gbTable_)[static_cast<std::size_t>((high - 0x21) * kGbCells + (low - 0x21))];
    }

    static constexpr int kGbCells = 94;

    const CodePageEntry& entry_;
    std::once_flag ready_;
    bool available_ = false;
    bool asciiDirect_ = false;
    iconv_t descriptor_ = kNoDescriptor;
    std::mutex mutex_;  // an iconv descriptor holds state; one conversion at a time
    std::array<char16_t, 256> byteTable_{};
    std::unique_ptr<std::array<char16_t, kGbCells * kGbCells>> gbTable_;
};

// The converter of a code page (CP_ACP resolved), or null for a code page it doesn't know.
Converter* ConverterFor(uint32_t codePage) {
    static const std::array<std::unique_ptr<Converter>, kCodePageCount> converters = [] {
        std::array<std::unique_ptr<Converter>, kCodePageCount> table;
        for (std::size_t i = 0; i < kCodePageCount; ++i) {
            table[i] = std::make_unique<Converter>(kCodePages[i]);
        }
        return table;
    }();
    if (codePage == kCpAcp) {
        codePage = AnsiCodePage();
    }
    for (std::size_t i = 0; i < kCodePageCount; ++i) {
        if (kCodePages[i].codePage == codePage) {
            return converters[i].get();
        }
    }
    return nullptr;
}

}  // namespace

uint32_t AnsiCodePage() {
    static const uint32_t codePage = [] {
        const uint32_t fromLocale = LocaleCodePageNumber(GetUserDefaultLCID());
        return fromLocale != 0 ? fromLocale : 1252u;
    }();
    return codePage;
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
