// The character-set table and the locale's code-page names.
#include "message/charset_table.h"

#include <array>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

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

// An identifier belongs in one list only: LocaleCodePageName takes the first list that holds it,
// so a second entry further down would never be reached.
constexpr uint16_t kCp1250Locales[] = {1029, 1038, 1045, 1048, 1050, 1051,
                                       1052, 1060, 2074, 4122, 5146, 6170};
constexpr uint16_t kCp1251Locales[] = {1026, 1049, 1058, 1059, 1071, 1087, 1088,
                                       1092, 1104, 2092, 2115, 3098, 7194};
constexpr uint16_t kCp1252Locales[] = {
    1027,  1030,  1031,  1033,  1034,  1035,  1036,  1039,  1040,  1043,  1044,  1046,
    1053,  1057,  1074,  1076,  1077,  1078,  1080,  1083,  1086,  1089,  1106,  1110,
    1131,  1132,  2055,  2057,  2058,  2060,  2064,  2067,  2068,  2070,  2077,  2107,
    2110,  2155,  3079,  3081,  3082,  3084,  3131,  3179,  4103,  4105,  4106,  4108,
    4155,  5127,  5129,  5130,  5132,  5179,  6153,  6154,  6156,  6203,  7177,  7178,
    7227,  8201,  8202,  8251,  9225,  9226,  9275,  10249, 10250, 11273, 11274, 12297,
    12298, 13321, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490};
constexpr uint16_t kCp1253Locales[] = {1032};
constexpr uint16_t kCp1254Locales[] = {1055, 1068, 1091};
constexpr uint16_t kCp1255Locales[] = {1037};
constexpr uint16_t kCp1256Locales[] = {1025, 1056, 1065,  2049,  3073,  4097,  5121,  6145,  7169,
                                       8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361, 16385};
constexpr uint16_t kCp1257Locales[] = {1061, 1062, 1063};
constexpr uint16_t kCp1258Locales[] = {1066};
constexpr uint16_t kCp874Locales[] = {1054};
constexpr uint16_t kCp932Locales[] = {1041};
constexpr uint16_t kCp936Locales[] = {2052, 4100};
constexpr uint16_t kCp949Locales[] = {1042};
constexpr uint16_t kCp950Locales[] = {1028, 3076, 5124};

// The name is resolved through KnownRow like a name from a message. "cp1250" to "cp1258" have rows
// in the table; "cp874", "cp932", "cp936", "cp949" and "cp950" have none there and depend on the
// system's converter.
struct LocaleCodePage {
    const char* name;
    std::span<const uint16_t> locales;
};

// Every Windows locale identifier whose ANSI code page the message model knows.
constexpr LocaleCodePage kLocaleTable[] = {
    {"cp1250", kCp1250Locales}, {"cp1251", kCp1251Locales}, {"cp1252", kCp1252Locales},
    {"cp1253", kCp1253Locales}, {"cp1254", kCp1254Locales}, {"cp1255", kCp1255Locales},
    {"cp1256", kCp1256Locales}, {"cp1257", kCp1257Locales}, {"cp1258", kCp1258Locales},
    {"cp874", kCp874Locales},   {"cp932", kCp932Locales},   {"cp936", kCp936Locales},
    {"cp949", kCp949Locales},   {"cp950", kCp950Locales},
};

// Names compare with ASCII letters folded and '_' and blanks read as '-' ("koi8_r" is "koi8-r").
char FoldedNameChar(char c) {
    if (c == '_' || c == ' ') {
        return '-';
    }
    // Plain ASCII arithmetic keeps the result independent of the C locale; bytes outside A to Z
    // pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folding replaces one character by one, so names of different length can never match: "koi8r" is
// not "koi8-r". The length test also keeps b[i] in range.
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

// The scan returns the first match, or null. The pointer leads into the constant table, so it
// stays valid for the whole process.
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
    // The converter yields a code page and nothing about fonts, so these rows carry the default
    // GDI character set.
    constexpr int32_t kDefaultGdiCharset = 1;
    std::string folded(name);
    for (char& c : folded) {
        c = FoldedNameChar(c);
    }
    // The name is tried as written first, since the converter may know a spelling with '_' or
    // capitals that folding would change. The folded form gets a second try only when it differs;
    // 0 means unknown.
    uint32_t codePage = platform::CodePageOfCharsetName(name);
    if (codePage == 0 && folded != name) {
        codePage = platform::CodePageOfCharsetName(folded);
    }
    if (codePage == 0) {
        return nullptr;
    }
    // The containers are shared by all threads, hence the lock. They are deques because appending
    // to one never moves its elements: in a vector, growth would invalidate the row pointers
    // already handed out and the c_str() pointers inside the rows.
    static std::mutex mutex;
    static std::deque<std::string> names;
    static std::deque<CharsetInfo> rows;
    const std::lock_guard<std::mutex> lock(mutex);
    // Reuse goes by code page, so a second alias of the same page gets the row bearing the first
    // alias seen. This bounds the rows by the number of code pages, not by the number of spellings
    // that messages bring.
    for (const CharsetInfo& row : rows) {
        if (static_cast<uint32_t>(row.codePage) == codePage) {
            return &row;
        }
    }
    // The name is stored before the row, because the row points to the stored characters.
    const std::string& stored = names.emplace_back(std::move(folded));
    return &rows.emplace_back(
        CharsetInfo{stored.c_str(), static_cast<int32_t>(codePage), kDefaultGdiCharset});
}

// RFC 1556 names visual (-e) and implicit (-i) forms of the Arabic and Hebrew sets: the same
// bytes, read as the set itself.
const CharsetInfo* BidiFormRow(std::string_view name) {
    // For "iso-8859-8-i", 12 characters long, index 10 holds the '-', the form is 'i' and the base
    // is the first 10 characters, "iso-8859-8". A name of two characters or fewer would leave no
    // base.
    constexpr std::size_t kSuffix = 2;
    if (name.size() <= kSuffix || FoldedNameChar(name[name.size() - kSuffix]) != '-') {
        return nullptr;
    }
    const char form = FoldedNameChar(name.back());
    const std::string_view base = name.substr(0, name.size() - kSuffix);
    // The base is checked too, so that another name that happens to end in "-e" or "-i" is not
    // shortened into a different character set.
    if ((form != 'e' && form != 'i') ||
        !(SameCharsetName(base, "iso-8859-6") || SameCharsetName(base, "iso-8859-8"))) {
        return nullptr;
    }
    return TableRow(base);
}

// The table goes first so that its own choices win over the converter's: "ISO-8859-1" stays 1252
// and keeps its GDI character set. The suffix is dropped only when neither source knows the full
// name.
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
    // The static is initialised once, even with several threads calling, so a change of the user's
    // locale while the process runs has no effect here.
    static const CharsetInfo* const row = [] {
        // This calls KnownRow and not LookupCharset, which would come back to DefaultRow while its
        // static is still being initialised.
        const CharsetInfo* locale = KnownRow(LocaleCodePageName(platform::GetUserDefaultLCID()));
        // "us-ascii" is a row of the table, so the result is never null.
        return locale != nullptr ? locale : TableRow("us-ascii");
    }();
    return row;
}

}  // namespace

// Null for a null or unknown name, for callers that must tell "unknown" from the default.
const CharsetInfo* FindCharset(const char* name) {
    return name != nullptr ? KnownRow(name) : nullptr;
}

// Never null, so PiecesAsUtf8 can read codePage from the result without a test.
const CharsetInfo* LookupCharset(const char* name) {
    const CharsetInfo* row = FindCharset(name);
    return row != nullptr ? row : DefaultRow();
}

// Reaches the rows of the constant table only, from 0 to kCharsetTableRows - 1; rows made by
// ConverterRow have no index.
const CharsetInfo* CharsetRow(int32_t row) {
    if (row < 0 || row >= kCharsetTableRows) {
        return nullptr;
    }
    return &kCharsetTable[static_cast<std::size_t>(row)];
}

// Identifier 1049 is in the second list and gives "cp1251", which the table maps to code page
// 1251. The lists hold 16-bit values, so an identifier with higher bits set matches none and gets
// "us-ascii", as an unlisted one does.
const char* LocaleCodePageName(uint32_t lcid) {
    for (const LocaleCodePage& entry : kLocaleTable) {
        for (uint16_t locale : entry.locales) {
            if (locale == lcid) {
                return entry.name;
            }
        }
    }
    return "us-ascii";
}
