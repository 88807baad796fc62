/*
 * Checks the lookup that turns a numeric code into UTF-16 message text. A parameterized suite
 * compares chosen codes, and values outside the range, with their literal texts; the plain tests
 * walk codes 0 to 151 for gaps and repeats, and read the table from several threads at once. Two
 * fallback texts serve both: one answers a code outside the table, the other marks an entry that
 * was not filled.
 */
#include "foundation/err.h"
#include "tests/support/case_printer.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorlen::test::PrintTo;

const std::u16string kOutOfBounds = u"CKV_ERR::GetErrorString: Array out of bounds!";
const std::u16string kEmptyEntry =
    u"CKV_ERR::GetErrorString: ErrorString array improperly initialized";

struct MessageCase {
    int32_t code;
    // Points at a literal or into one of the constant strings above, which live until the program
    // ends, so the pointer stays good.
    const char16_t* text;
};

// Shows the code in failure output, where gtest would otherwise dump the bytes of the struct.
void PrintTo(const MessageCase& row, std::ostream* out) {
    *out << "code " << row.code;
}

class ErrorStringTest : public testing::TestWithParam<MessageCase> {};

TEST_P(ErrorStringTest, GivesTheMessageOfTheCode) {
    // One side is a std::u16string, so the texts are compared; two bare pointers would compare by
    // address.
    EXPECT_EQ(std::u16string(CKV_ERR::GetErrorString(GetParam().code)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorStringTest,
    testing::Values(
        MessageCase{0, u"Operation completed successfully."}, MessageCase{1, u"Operation failed."},
        MessageCase{24, u"A client socket closure  caused a failure."},
        MessageCase{35, u"An error resulted due to the buffer being too short."},
        MessageCase{36, u"An error resulted due to a NULL buffer"},
        MessageCase{44, u"Not a MIME file."}, MessageCase{61, u"The XOVER command failed."},
        MessageCase{73, u"The XOVER command failed."},
        MessageCase{74, u"Can't open message data source."},
        MessageCase{76, u"Failed to write a line to the message data source."},
        MessageCase{77, u"Failed to read a line from the message data source."},
        MessageCase{107, u"Get temorary filename failed."},
        MessageCase{148, u"Wrong encoding type. Must be 'Q' or 'B'."},
        MessageCase{151, u"Invalid encoding format."}, MessageCase{152, kOutOfBounds.c_str()},
        MessageCase{-1, kOutOfBounds.c_str()}, MessageCase{INT_MIN, kOutOfBounds.c_str()},
        MessageCase{INT_MAX, kOutOfBounds.c_str()}));

TEST(ErrorStringTableTest, EveryCodeHasItsOwnTextExceptTheRepeatedXover) {
    std::set<std::u16string> texts;
    for (int32_t code = 0; code <= 151; ++code) {
        const std::u16string text = CKV_ERR::GetErrorString(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, kOutOfBounds) << code;
        EXPECT_NE(text, kEmptyEntry) << code;
        texts.insert(text);
    }
    // The 152 codes give 151 texts because 61 and 73 share the XOVER message.
    EXPECT_EQ(texts.size(), 151u);
}

TEST(ErrorStringTableTest, AnOutOfRangeFirstCallStillServesLaterCodes) {
    EXPECT_EQ(std::u16string(CKV_ERR::GetErrorString(500)), kOutOfBounds);
    EXPECT_EQ(std::u16string(CKV_ERR::GetErrorString(44)), u"Not a MIME file.");
}

TEST(ErrorStringTableTest, ConcurrentLookupsAllSeeTheFilledTable) {
    std::vector<std::thread> threads;
    // Sized before the first thread starts, so no element moves, and each thread writes only its
    // own slot; that is why no lock is needed.
    std::vector<int> mismatches(8, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&mismatches, t] {
            for (int32_t code = 0; code <= 151; ++code) {
                if (std::u16string(CKV_ERR::GetErrorString(code)) == kEmptyEntry) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const int count : mismatches) {
        EXPECT_EQ(count, 0);
    }
}

}  // namespace
