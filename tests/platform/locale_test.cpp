// The user's locale as a Windows locale identifier, and its ANSI code page.
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

TEST(LocaleTest, LocaleNamesMapToTheirIdentifiers) {
    struct Case {
        const char* name;
        uint32_t lcid;
    };
    const Case cases[] = {
        {"en_US.UTF-8", 1033},
        {"en_US", 1033},
        {"ru_RU.KOI8-R", 1049},
        {"de_DE@euro", 1031},
        {"de_DE.ISO-8859-15@euro", 1031},
        {"ja_JP.eucJP", 1041},
        {"zh_CN.GB18030", 2052},
        {"zh_TW.Big5", 1028},
        {"ko_KR.UTF-8", 1042},
        {"es_ES", 3082},
        {"es_ES@traditional", 1034},
        {"sr_RS", 3098},
        {"sr_RS@latin", 2074},
        {"uz_UZ@cyrillic", 2115},
        {"uz_UZ", 1091},
        {"en_GB.utf8", 2057},
        {"pt_BR", 1046},
        {"pt_PT", 2070},
        {"th_TH.TIS-620", 1054},
        {"EN_us", 1033},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::LocaleIdFromName(c.name), c.lcid) << c.name;
    }
}

TEST(LocaleTest, BareLanguageMapsToItsPrimaryCountry) {
    EXPECT_EQ(platform::LocaleIdFromName("ru"), 1049u);
    EXPECT_EQ(platform::LocaleIdFromName("fr.UTF-8"), 1036u);
    EXPECT_EQ(platform::LocaleIdFromName("ja"), 1041u);
}

TEST(LocaleTest, NeutralOrUnknownLocalesGiveTheInvariantLocale) {
    for (const char* name : {"C", "POSIX", "C.UTF-8", "", "xx_YY", "en_XX", "klingon"}) {
        EXPECT_EQ(platform::LocaleIdFromName(name), platform::kInvariantLocale) << name;
    }
    EXPECT_EQ(platform::LocaleIdFromName(nullptr), platform::kInvariantLocale);
}

TEST(LocaleTest, UserLocaleComesFromTheEnvironment) {
    // The suite runs with LC_ALL set, which decides over LC_CTYPE and LANG.
    const char* all = std::getenv("LC_ALL");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(platform::GetUserDefaultLCID(), platform::LocaleIdFromName(all));
    EXPECT_STREQ(platform::LocaleCodePageName(platform::GetUserDefaultLCID()), "cp1252");
}

TEST(LocaleTest, LocaleNamesReachEveryCodePageName) {
    // Each identifier the code-page table knows has a code-page name other than "us-ascii";
    // check that the locale names reach a representative of every code-page name.
    std::set<std::string> reached;
    for (const char* name : {"cs_CZ", "ru_RU", "en_US", "el_GR", "tr_TR", "he_IL", "ar_SA", "lt_LT",
                             "vi_VN", "th_TH", "ja_JP", "zh_CN", "ko_KR", "zh_HK"}) {
        reached.insert(platform::LocaleCodePageName(platform::LocaleIdFromName(name)));
    }
    EXPECT_EQ(reached.size(), 14u);
    EXPECT_EQ(reached.count("us-ascii"), 0u);
}

TEST(LocaleCodePage, AnswersTheNameAndNumberOfTheLocalesRow) {
    struct Case {
        uint32_t lcid;
        const char* name;
        uint32_t number;  // 0 for an identifier the table does not know
    };
    const Case cases[] = {
        {1033, "cp1252", 1252},        {1049, "cp1251", 1251},
        {1041, "cp932", 932},          {1029, "cp1250", 1250},
        {20490, "cp1252", 1252},       {16385, "cp1256", 1256},
        {1054, "cp874", 874},          {5124, "cp950", 950},
        {4100, "cp936", 936},          {1042, "cp949", 949},
        {1066, "cp1258", 1258},        {1032, "cp1253", 1253},
        {1055, "cp1254", 1254},        {1037, "cp1255", 1255},
        {1061, "cp1257", 1257},        {0, "us-ascii", 0},
        {1024, "us-ascii", 0},         {127, "us-ascii", 0},
        {65536 + 1033, "us-ascii", 0},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(platform::LocaleCodePageName(c.lcid), c.name) << c.lcid;
        EXPECT_EQ(platform::LocaleCodePageNumber(c.lcid), c.number) << c.lcid;
    }
}

// Name and number are two readings of one row: "cp" and the number, for every identifier.
TEST(LocaleCodePage, NameAndNumberAgreeForEveryIdentifier) {
    for (uint32_t lcid = 0; lcid <= 0xFFFF; ++lcid) {
        const uint32_t number = platform::LocaleCodePageNumber(lcid);
        const std::string name = platform::LocaleCodePageName(lcid);
        EXPECT_EQ(name, number == 0 ? std::string("us-ascii") : "cp" + std::to_string(number))
            << lcid;
    }
}

}  // namespace
