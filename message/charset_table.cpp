// The character-set table and the locale's code-page names.
#include "message/charset_table.h"

#include <array>
#include <cstddef>
#include <span>

#include "platform/crt.h"

namespace {

// The table is constant data, so it is built at compile time and never changes.
constexpr std::array<CharsetInfo, kCharsetTableRows> kCharsetTable = {{
    {"Utf-8", 65001, 1},          {"Utf-7", 65000, 1},
    {"Windows-1250", 0, 1},       {"cp1250", 0, 1},
    {"ISO-8859-1", 0, 1},         {"Windows-1251", 1251, 204},
    {"cp1251", 1251, 204},        {"ISO-8859-5", 28595, 204},
    {"cp866", 866, 204},          {"koi8-r", 20866, 204},
    {"koi8-u", 21866, 238},       {"Windows-1252", 1252, 0},
    {"cp1252", 1252, 0},          {"ascii", 1252, 0},
    {"us-ascii", 1252, 0},        {"Windows-1253", 1253, 161},
    {"cp1253", 1253, 161},        {"ISO-8859-7", 28597, 161},
    {"Windows-1254", 1254, 162},  {"cp1254", 1254, 162},
    {"ISO-8859-3", 28593, 162},   {"ISO-8859-10", 1254, 162},
    {"ISO-8859-15", 28605, 162},  {"Windows-1255", 1255, 177},
    {"cp1255", 1255, 177},        {"ISO-8859-8", 28598, 177},
    {"Windows-1256", 1256, 178},  {"cp1256", 1256, 178},
    {"ISO-8859-6", 28596, 178},   {"Windows-1257", 1257, 186},
    {"cp1257", 1257, 186},        {"ISO-8859-4", 28594, 186},
    {"Windows-1258", 1258, 163},  {"cp1258", 1258, 163},
    {"ISO-8859-2", 28592, 238},   {"ISO-8859-9", 28599, 238},
    {"ks_c_5601-1987", 949, 129}, {"korean", 1361, 130},
    {"EUC-KR", 1361, 130},        {"ISO-2022-KR", 50225, 130},
    {"BIG5", 950, 136},           {"GB2312", 936, 134},
    {"chinese", 936, 134},        {"HZ-GB-2312", 52936, 134},
    {"shift_jis", 932, 128},      {"EUC-JP", 20932, 128},
    {"ISO-2022-JP", 50220, 128},  {"X-EUC-TW", 874, 222},
}};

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

}  // namespace

const CharsetInfo* LookupCharset(const char* name) {
    const CharsetInfo* fallback = &kCharsetTable[kDefaultCharsetRow];
    if (name == nullptr) {
        return fallback;
    }
    for (const CharsetInfo& row : kCharsetTable) {
        if (platform::StrICmp(row.name, name) == 0) {
            return &row;
        }
    }
    return fallback;
}

const CharsetInfo* CharsetRow(int32_t row) {
    if (row < 0 || row >= kCharsetTableRows) {
        return nullptr;
    }
    return &kCharsetTable[static_cast<std::size_t>(row)];
}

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
