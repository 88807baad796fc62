// The user's locale (ll_CC[.codeset][@modifier]) as a Windows locale identifier.
#include "platform/locale.h"

#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "foundation/text_helpers.h"
#include "platform/crt.h"

namespace platform {
namespace {

// Turns a POSIX locale name into a Windows locale identifier, and that identifier into its ANSI
// code page, by linear searches through constant tables. The environment value is cut into
// language, country and modifier, brought to the tables' letter case and looked up; a second set
// of lists then leads from the number to a code page row. The two halves meet only in the number,
// so a locale added to the name tables also needs its number in a code page list, or it is
// reported as "us-ascii" and 0. The one state kept is the process's default identifier, worked out
// on first use.
struct LocaleId {
    std::string_view name;  // "ll_CC", "ll_CC@modifier" or a bare "ll"
    // Find hands this back widened to 32 bits. No entry may hold 127, because that value is how
    // Find reports a miss.
    uint16_t lcid;
};

// Country forms, one entry for every identifier the code-page table knows. Scripts and the
// traditional Spanish sort are told apart by the modifier, as glibc names those locales.
constexpr LocaleId kCountryLocales[] = {
    // Central European (cp1250)
    {"cs_CZ", 1029},
    {"hu_HU", 1038},
    {"pl_PL", 1045},
    {"ro_RO", 1048},
    {"hr_HR", 1050},
    {"sk_SK", 1051},
    {"sq_AL", 1052},
    {"sl_SI", 1060},
    {"sr_RS@latin", 2074},
    {"sr_CS@latin", 2074},
    {"sr_ME", 2074},
    {"hr_BA", 4122},
    {"bs_BA", 5146},
    {"sr_BA@latin", 6170},
    // Cyrillic (cp1251)
    {"bg_BG", 1026},
    {"ru_RU", 1049},
    {"uk_UA", 1058},
    {"be_BY", 1059},
    {"mk_MK", 1071},
    {"kk_KZ", 1087},
    {"ky_KG", 1088},
    {"tt_RU", 1092},
    {"mn_MN", 1104},
    {"az_AZ@cyrillic", 2092},
    {"uz_UZ@cyrillic", 2115},
    {"sr_RS", 3098},
    {"sr_CS", 3098},
    {"sr_BA", 7194},
    // Western European and others (cp1252)
    {"ca_ES", 1027},
    {"da_DK", 1030},
    {"de_DE", 1031},
    {"en_US", 1033},
    {"es_ES@traditional", 1034},
    {"fi_FI", 1035},
    {"fr_FR", 1036},
    {"is_IS", 1039},
    {"it_IT", 1040},
    {"nl_NL", 1043},
    {"nb_NO", 1044},
    {"no_NO", 1044},
    {"pt_BR", 1046},
    {"sv_SE", 1053},
    {"id_ID", 1057},
    {"tn_ZA", 1074},
    {"xh_ZA", 1076},
    {"zu_ZA", 1077},
    {"af_ZA", 1078},
    {"fo_FO", 1080},
    {"se_NO", 1083},
    {"ms_MY", 1086},
    {"sw_KE", 1089},
    {"cy_GB", 1106},
    {"gl_ES", 1110},
    {"quz_BO", 1131},
    {"nso_ZA", 1132},
    {"de_CH", 2055},
    {"en_GB", 2057},
    {"es_MX", 2058},
    {"fr_BE", 2060},
    {"it_CH", 2064},
    {"nl_BE", 2067},
    {"nn_NO", 2068},
    {"pt_PT", 2070},
    {"sv_FI", 2077},
    {"se_SE", 2107},
    {"ms_BN", 2110},
    {"quz_EC", 2155},
    {"de_AT", 3079},
    {"en_AU", 3081},
    {"es_ES", 3082},
    {"fr_CA", 3084},
    {"se_FI", 3131},
    {"quz_PE", 3179},
    {"de_LU", 4103},
    {"en_CA", 4105},
    {"es_GT", 4106},
    {"fr_CH", 4108},
    {"smj_NO", 4155},
    {"de_LI", 5127},
    {"en_NZ", 5129},
    {"es_CR", 5130},
    {"fr_LU", 5132},
    {"smj_SE", 5179},
    {"en_IE", 6153},
    {"es_PA", 6154},
    {"fr_MC", 6156},
    {"sma_NO", 6203},
    {"en_ZA", 7177},
    {"es_DO", 7178},
    {"sma_SE", 7227},
    {"en_JM", 8201},
    {"es_VE", 8202},
    {"sms_FI", 8251},
    {"en_029", 9225},
    {"en_AG", 9225},
    {"es_CO", 9226},
    {"smn_FI", 9275},
    {"en_BZ", 10249},
    {"es_PE", 10250},
    {"en_TT", 11273},
    {"es_AR", 11274},
    {"en_ZW", 12297},
    {"es_EC", 12298},
    {"en_PH", 13321},
    {"es_CL", 13322},
    {"es_UY", 14346},
    {"es_PY", 15370},
    {"es_BO", 16394},
    {"es_SV", 17418},
    {"es_HN", 18442},
    {"es_NI", 19466},
    {"es_PR", 20490},
    // Greek, Turkish, Hebrew (cp1253, cp1254, cp1255)
    {"el_GR", 1032},
    {"tr_TR", 1055},
    {"az_AZ", 1068},
    {"uz_UZ", 1091},
    {"he_IL", 1037},
    {"iw_IL", 1037},
    // Arabic (cp1256)
    {"ar_SA", 1025},
    {"ur_PK", 1056},
    {"fa_IR", 1065},
    {"ar_IQ", 2049},
    {"ar_EG", 3073},
    {"ar_LY", 4097},
    {"ar_DZ", 5121},
    {"ar_MA", 6145},
    {"ar_TN", 7169},
    {"ar_OM", 8193},
    {"ar_YE", 9217},
    {"ar_SY", 10241},
    {"ar_JO", 11265},
    {"ar_LB", 12289},
    {"ar_KW", 13313},
    {"ar_AE", 14337},
    {"ar_BH", 15361},
    {"ar_QA", 16385},
    // Baltic, Vietnamese, Thai (cp1257, cp1258, cp874)
    {"et_EE", 1061},
    {"lv_LV", 1062},
    {"lt_LT", 1063},
    {"vi_VN", 1066},
    {"th_TH", 1054},
    // East Asian (cp932, cp936, cp949, cp950)
    {"ja_JP", 1041},
    {"zh_CN", 2052},
    {"zh_SG", 4100},
    {"ko_KR", 1042},
    {"zh_TW", 1028},
    {"zh_HK", 3076},
    {"zh_MO", 5124},
};

// A bare language stands for its primary country.
constexpr LocaleId kLanguageLocales[] = {
    {"af", 1078}, {"ar", 1025},  {"az", 1068},  {"be", 1059},  {"bg", 1026},  {"bs", 5146},
    {"ca", 1027}, {"cs", 1029},  {"cy", 1106},  {"da", 1030},  {"de", 1031},  {"el", 1032},
    {"en", 1033}, {"es", 3082},  {"et", 1061},  {"fa", 1065},  {"fi", 1035},  {"fo", 1080},
    {"fr", 1036}, {"gl", 1110},  {"he", 1037},  {"hr", 1050},  {"hu", 1038},  {"id", 1057},
    {"is", 1039}, {"it", 1040},  {"iw", 1037},  {"ja", 1041},  {"kk", 1087},  {"ko", 1042},
    {"ky", 1088}, {"lt", 1063},  {"lv", 1062},  {"mk", 1071},  {"mn", 1104},  {"ms", 1086},
    {"nb", 1044}, {"nl", 1043},  {"nn", 2068},  {"no", 1044},  {"nso", 1132}, {"pl", 1045},
    {"pt", 1046}, {"quz", 1131}, {"ro", 1048},  {"ru", 1049},  {"se", 1083},  {"sk", 1051},
    {"sl", 1060}, {"sma", 6203}, {"smj", 4155}, {"smn", 9275}, {"sms", 8251}, {"sq", 1052},
    {"sr", 3098}, {"sv", 1053},  {"sw", 1089},  {"th", 1054},  {"tn", 1074},  {"tr", 1055},
    {"tt", 1092}, {"uk", 1058},  {"ur", 1056},  {"uz", 1091},  {"vi", 1066},  {"xh", 1076},
    {"zh", 2052}, {"zu", 1077},
};

// The ANSI code page of each Windows locale identifier: the other half of the tables above, which
// name the same identifiers.
constexpr uint16_t kCp1250Locales[] = {1029, 1038, 1045, 1048, 1050, 1051,
                                       1052, 1060, 2074, 4122, 5146, 6170};
// Languages written in two scripts are split between lists by identifier: sr_RS gives 3098, found
// here, while sr_RS@latin gives 2074, found under cp1250. Likewise az_AZ@cyrillic gives 2092 here
// and plain az_AZ gives 1068 under cp1254.
constexpr uint16_t kCp1251Locales[] = {1026, 1049, 1058, 1059, 1071, 1087, 1088,
                                       1092, 1104, 2092, 2115, 3098, 7194};
// Several names may share one number, which is listed once: nb_NO and no_NO both give 1044. The
// two Spanish sorts, 1034 and 3082, are separate identifiers and need an entry each.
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
// Chinese is divided by country: zh_CN and zh_SG are found here, while zh_TW, zh_HK and zh_MO are
// in the cp950 list.
constexpr uint16_t kCp936Locales[] = {2052, 4100};
constexpr uint16_t kCp949Locales[] = {1042};
constexpr uint16_t kCp950Locales[] = {1028, 3076, 5124};

// One row ties a code page to its identifiers. The name and the number are stored separately and
// must agree, as in "cp1252" and 1252, since callers can ask for either.
struct LocaleCodePage {
    const char* name;
    uint32_t codePage;
    // A view of one of the arrays above, not a copy; those arrays last as long as the program, so
    // the view stays valid. It also lets lists of different lengths share one row type.
    std::span<const uint16_t> locales;
};

// Every Windows locale identifier whose ANSI code page the message model knows.
constexpr LocaleCodePage kLocaleCodePages[] = {
    {"cp1250", 1250, kCp1250Locales}, {"cp1251", 1251, kCp1251Locales},
    {"cp1252", 1252, kCp1252Locales}, {"cp1253", 1253, kCp1253Locales},
    {"cp1254", 1254, kCp1254Locales}, {"cp1255", 1255, kCp1255Locales},
    {"cp1256", 1256, kCp1256Locales}, {"cp1257", 1257, kCp1257Locales},
    {"cp1258", 1258, kCp1258Locales}, {"cp874", 874, kCp874Locales},
    {"cp932", 932, kCp932Locales},    {"cp936", 936, kCp936Locales},
    {"cp949", 949, kCp949Locales},    {"cp950", 950, kCp950Locales},
};

// The row of the locale, or null for an identifier the table does not know.
const LocaleCodePage* CodePageRowOf(uint32_t lcid) {
    // The first row that holds the identifier wins, so a number belongs in one list only.
    for (const LocaleCodePage& row : kLocaleCodePages) {
        for (uint16_t locale : row.locales) {
            // The 16-bit entry is widened for the comparison and `lcid` is not narrowed, so 66569
            // (65536 + 1033) does not pass for 1033.
            if (locale == lcid) {
                return &row;
            }
        }
    }
    return nullptr;
}

// The array length is deduced, so the same search serves the country and the language table. The
// comparison is exact, including case: callers must first bring the name to the form the entries
// use, such as "sr_RS@latin".
template <std::size_t N>
uint32_t Find(const LocaleId (&table)[N], std::string_view name) {
    for (const LocaleId& entry : table) {
        if (entry.name == name) {
            return entry.lcid;
        }
    }
    return kInvariantLocale;
}

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty, as the C library chooses.
const char* LocaleEnvironment() {
    // The order is the precedence. The first non-empty value ends the search even if the tables
    // don't know it: with LC_ALL=xx_YY and LANG=de_DE the result is the invariant locale, not
    // German.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset, so the next one is tried.
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return nullptr;
}

}  // namespace

// For example, "sr_RS.UTF-8@latin" is cut to "sr_RS" with the modifier "latin", looked up as
// "sr_RS@latin" and gives 2074.
uint32_t LocaleIdFromName(const char* name) {
    // LocaleEnvironment returns null when none of its variables has a value, and that null arrives
    // here.
    if (name == nullptr) {
        return kInvariantLocale;
    }
    std::string_view text(name);
    std::string_view modifier;
    // The modifier is taken off before the codeset, because it comes last. Cutting at the dot
    // first would lose it, and "sr_RS.UTF-8@latin" would give the Cyrillic 3098.
    if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
        modifier = text.substr(at + 1);
        text = text.substr(0, at);
    }
    if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
        text = text.substr(0, dot);
    }
    // Tested after the cuts, so "C.UTF-8" is recognised as "C".
    if (text.empty() || text == "C" || text == "POSIX") {
        return kInvariantLocale;
    }
    const std::size_t underscore = text.find('_');
    if (underscore == std::string_view::npos) {
        return Find(kLanguageLocales, quorlen::AsciiLowered(text));
    }
    // Case is normalised on each side of the underscore, so "RU_ru" finds "ru_RU". Digits are
    // unchanged, which lets "en_029" match as well.
    const std::string key = quorlen::AsciiLowered(text.substr(0, underscore)) + "_" +
                            quorlen::AsciiUppered(text.substr(underscore + 1));
    // A modifier is tried first but need not be known: "de_DE@euro" has no entry of its own, so
    // the search falls through to "de_DE" and gives 1031.
    if (!modifier.empty()) {
        const uint32_t withModifier =
            Find(kCountryLocales, key + "@" + quorlen::AsciiLowered(modifier));
        if (withModifier != kInvariantLocale) {
            return withModifier;
        }
    }
    return Find(kCountryLocales, key);
}

// The result points to constant text, so the caller must not free it. The invariant locale is in
// no list and therefore gives "us-ascii".
const char* LocaleCodePageName(uint32_t lcid) {
    const LocaleCodePage* row = CodePageRowOf(lcid);
    return row != nullptr ? row->name : "us-ascii";
}

// Uses the same row lookup as LocaleCodePageName, so both answer for the same identifiers; 0 here
// goes with "us-ascii" there.
uint32_t LocaleCodePageNumber(uint32_t lcid) {
    const LocaleCodePage* row = CodePageRowOf(lcid);
    return row != nullptr ? row->codePage : 0;
}

uint32_t GetUserDefaultLCID() {
    // The initialisation runs once, even when several threads make the first call together. Later
    // changes to the environment have no effect, and only the number is kept, not the pointer that
    // getenv returned.
    static const uint32_t lcid = LocaleIdFromName(LocaleEnvironment());
    return lcid;
}

}  // namespace platform
