// Reading "begin" lines the way the block patterns read them.
#include <gtest/gtest.h>

#include <climits>
#include <string_view>

#include "codecs/uu_format.h"

namespace {

using quorlen::uu::ParseBeginName;
using quorlen::uu::ParseDecimalMode;

struct ModeCase {
    std::string_view line;
    int32_t mode;
};

TEST(UuBeginLine, DecimalModeFollowsScanfRules) {
    const ModeCase cases[] = {
        {"begin 644 hello.txt\r\n", 644},
        {"begin 0644 hello.txt\r\n", 644},  // read as decimal
        {"begin   650 x\r\n", 650},         // white space before the number is skipped
        {"begin\t600\r\n", 600},
        {"begin +650 x\r\n", 650},
        {"begin -650 x\r\n", -650},
        {"begin 6440 x\r\n", 6440},
        {"begin 64a x\r\n", 64},  // the number stops at the first non-digit
        {"begin x 644\r\n", 0},   // no number
        {"begin \r\n", 0},
        {"begin - 644\r\n", 0},  // a sign without digits is no number
        {"Begin 644 x\r\n", 0},  // the word is matched exactly
        {"begin 99999999999999999999 x", INT32_MAX},
        {"begin -99999999999999999999 x", INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDecimalMode(c.line), c.mode) << c.line;
    }
}

struct NameCase {
    std::string_view line;
    std::string_view name;
};

TEST(UuBeginLine, NameFollowsScanfRules) {
    const NameCase cases[] = {
        {"begin 644 hello.txt\r\n", "hello.txt"},
        {"begin 644 my file.txt  \r\n", "my file.txt  "},  // the name runs to the line end
        {"begin 644\t \tname\r\n", "name"},
        {"begin644 x\r\n", "x"},
        {"begin 649 x\r\n", "9 x"},  // 9 is no octal digit: the name starts there
        {"begin 644 a\rb\r\n", "a"},
        {"begin 644 last", "last"},  // a line without its line end
        {"begin 644\r\n", ""},       // a mode without a name
        {"begin 644 \r\n", ""},
        {"begin \r\n", ""},
        {"begin\r\n", ""},
        {"begin here we go\r\n", ""},    // the word in a sentence: no octal mode
        {"BEGIN 644 loud.txt\r\n", ""},  // the literal word is matched exactly
        {"begin -644 neg\r\n", "neg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseBeginName(c.line), c.name) << c.line;
    }
}

}  // namespace
