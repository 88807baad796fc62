#include "tools/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "foundation/utf8.h"

namespace {

// What a JSON library writes for the same text, with UTF-8 kept as it is.
std::string Expected(std::u16string_view text) {
    return nlohmann::json(quorlen::ToUtf8(text)).dump(-1, ' ', false);
}

std::string Written(std::u16string_view text) {
    std::string out;
    dump::AppendJsonString(text, out);
    return out;
}

// Every unit that is escaped, or that ends a run of plain ASCII, at every place in and around
// the groups of units tested together, and at the ends of the text.
TEST(JsonText, EachUnitIsWrittenAsJsonWhereverItStands) {
    const char16_t units[] = {u'"', u'\\', 0x01, 0x1F, u'\n',  u'\t', 0x20,
                              0x7E, 0x7F,  0x80, 0xE9, 0x4E2D, 0xFFFD};
    for (const char16_t unit : units) {
        for (size_t length = 1; length <= 13; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::u16string text(length, u'a');
                text[at] = unit;
                EXPECT_EQ(Written(text), Expected(text))
                    << "unit " << static_cast<unsigned>(unit) << " at " << at << " of " << length;
            }
        }
    }
    EXPECT_EQ(Written(u""), "\"\"");
}

TEST(JsonText, SurrogatesMakePairsOrReplacements) {
    EXPECT_EQ(Written(u"x\U0001F600y"), "\"x\xF0\x9F\x98\x80y\"");
    const char16_t lone[] = {u'a', 0xD83D, u'b', 0xDE00, 0};
    EXPECT_EQ(Written(lone),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\"");
}

}  // namespace
