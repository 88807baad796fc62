// The character-set table.
#include "platform/charset_table.h"

#include <array>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/text_helpers.h"
#include "platform/code_page.h"
#include "platform/locale.h"

namespace {

// The table is constant data, so it is built at compile time and never changes. Each row decodes
// with the character set it names (ISO-8859-1 as 1252, the web's reading of that label).
constexpr std::array<CharsetInfo, kCharsetTableRows> kCharsetTable = {{
    {"Utf-8", 65001, 1},          {"Utf-7", 65000, 1},         {"Windows-1250", 1250, 1},
    {"cp1250", 1250, 1},          {"ISO-8859-1", 1252, 1},     {"Windows-1251", 1251, 204},
    {"cp1251", 1251, 204},        {"ISO-8859-5", 28595, 204},  {"cp866", 866, 204},
    {"koi8-r", 20866, 204},       {"koi8-u", 21866, 238},      {"Windows-1252", 1252, 0},
    {"cp1252", 1252, 0},          {"ascii", 1252, 0},          {"us-ascii", 1252, 0},
    {"Windows-1253", 1253, 161},  {"cp1253", 1253, 161},       {"ISO-8859-7", 28597, 161},
    {"Windows-1254", 1254, 162},  {"cp1254", 1254, 162},       {"ISO-8859-3", 28593, 162},
    {"ISO-8859-10", 28600, 162},  {"ISO-8859-15", 28605, 162}, {"Windows-1255", 1255, 177},
    {"cp1255", 1255, 177},        {"ISO-8859-8", 28598, 177},  {"Windows-1256", 1256, 178},
    {"cp1256", 1256, 178},        {"ISO-8859-6", 28596, 178},  {"Windows-1257", 1257, 186},
    {"cp1257", 1257, 186},        {"ISO-8859-4", 28594, 186},  {"Windows-1258", 1258, 163},
    {"cp1258", 1258, 163},        {"ISO-8859-2", 28592, 238},  {"ISO-8859-9", 28599, 238},
    {"ks_c_5601-1987", 949, 129}, {"korean", 949, 130},        {"EUC-KR", 949, 130},
    {"ISO-2022-KR", 50225, 130},  {"BIG5", 950, 136},          {"GB2312", 936, 134},
    {"chinese", 936, 134},        {"HZ-GB-2312", 52936, 134},  {"shift_jis", 932, 128},
    {"EUC-JP", 20932, 128},       {"ISO-2022-JP", 50220, 128}, {"X-EUC-TW", 51950, 222},
}};

// Names compare with ASCII letters folded and '_' and blanks read as '-' ("koi8_r" is "koi8-r").
char FoldedNameChar(char c) {
    if (c == '_' || c == ' ') {
        return '-';
    }
    return quorlen::AsciiLower(c);
}

bool SameCharsetName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldedNameChar(a[i]) != FoldedNameChar(b[i])) {
            return false;
        }
    }
    return true;
}

const CharsetInfo* TableRow(std::string_view name) {
    for (const CharsetInfo& row : kCharsetTable) {
        if (SameCharsetName(row.name, name)) {
            return &row;
        }
    }
    return nullptr;
}

// Rows for the names the table lacks but the system's converter knows, one per converter and
// kept for the process, since rows are handed out as pointers nobody frees.
const CharsetInfo* ConverterRow(std::string_view name) {
    constexpr int32_t kDefaultGdiCharset = 1;
    std::string folded(name);
    for (char& c : folded) {
        c = FoldedNameChar(c);
    }
    uint32_t codePage = platform::CodePageOfCharsetName(name);
    if (codePage == 0 && folded != name) {
        codePage = platform::CodePageOfCharsetName(folded);
    }
    if (codePage == 0) {
        return nullptr;
    }
    static std::mutex mutex;
    static std::deque<std::string> names;
    static std::deque<CharsetInfo> rows;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const CharsetInfo& row : rows) {
        if (static_cast<uint32_t>(row.codePage) == codePage) {
            return &row;
        }
    }
    const std::string& stored = names.emplace_back(std::move(folded));
    return &rows.emplace_back(
        CharsetInfo{stored.c_str(), static_cast<int32_t>(codePage), kDefaultGdiCharset});
}

// RFC 1556 names visual (-e) and implicit (-i) forms of the Arabic and Hebrew sets: the same
// bytes, read as the set itself.
const CharsetInfo* BidiFormRow(std::string_view name) {
    constexpr std::size_t kSuffix = 2;
    if (name.size() <= kSuffix || FoldedNameChar(name[name.size() - kSuffix]) != '-') {
        return nullptr;
    }
    const char form = FoldedNameChar(name.back());
    const std::string_view base = name.substr(0, name.size() - kSuffix);
    if ((form != 'e' && form != 'i') ||
        !(SameCharsetName(base, "iso-8859-6") || SameCharsetName(base, "iso-8859-8"))) {
        return nullptr;
    }
    return TableRow(base);
}

const CharsetInfo* KnownRow(std::string_view name) {
    if (const CharsetInfo* row = TableRow(name)) {
        return row;
    }
    if (const CharsetInfo* row = ConverterRow(name)) {
        return row;
    }
    return BidiFormRow(name);
}

// A name nobody knows reads as a message without a charset does: in the locale's code page.
const CharsetInfo* DefaultRow() {
    static const CharsetInfo* const row = [] {
        const CharsetInfo* locale = KnownRow(LocaleCodePageName(platform::GetUserDefaultLCID()));
        return locale != nullptr ? locale : TableRow("us-ascii");
    }();
    return row;
}

}  // namespace

const CharsetInfo* FindCharset(const char* name) {
    return name != nullptr ? KnownRow(name) : nullptr;
}

const CharsetInfo* LookupCharset(const char* name) {
    const CharsetInfo* row = FindCharset(name);
    return row != nullptr ? row : DefaultRow();
}

const CharsetInfo* CharsetRow(int32_t row) {
    if (row < 0 || row >= kCharsetTableRows) {
        return nullptr;
    }
    return &kCharsetTable[static_cast<std::size_t>(row)];
}
