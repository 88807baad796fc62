// Header queries by field type and by custom name, the fixed-buffer copy convention, removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/result_codes.h"
#include "message/message.h"
#include "message_fixture.h"

namespace {

using quorlen::kBufferTooShort;
using quorlen::kIndexOutOfRange;
using quorlen::kNullBuffer;
using quorlen::kSuccess;
using quorlen::test::LoadBytes;
using quorlen::test::Record;
using quorlen::test::Records;

// The block gives seven records, since the folded line after X-Foo is a record of its own.
// GoogleTest builds a new fixture for each test, so a removal in one test doesn't show in the
// next.
class HeaderQueriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(LoadBytes(message_,
                            "Received: from a\r\n"
                            "Subject: first\r\n"
                            "X-Foo: one\r\n"
                            "\ttwo\r\n"
                            "Received: from b\r\n"
                            "x-foo: three\r\n"
                            "X-Bar: bar\r\n"
                            "\r\n"
                            "body\r\n"),
                  0);
    }
    CKV_Msg message_;
};

TEST_F(HeaderQueriesTest, CountFieldsByType) {
    EXPECT_EQ(message_.CountFields(0), 7);  // continuation lines count as records
    EXPECT_EQ(message_.CountFields(7), 2);
    EXPECT_EQ(message_.CountFields(21), 4);
    EXPECT_EQ(message_.CountFields(2), 0);
}

// The index counts from 0 among the records of the type asked for, not in the whole list: the
// Received at index 1 is the fifth record. With type 0 all seven qualify, so index 3 is the fourth
// record and 7 is one past the end.
TEST_F(HeaderQueriesTest, FindFieldValueCountsAmongTheQualifyingRecords) {
    EXPECT_STREQ(message_.FindFieldValue(7, 0), "from a");
    EXPECT_STREQ(message_.FindFieldValue(7, 1), "from b");
    EXPECT_EQ(message_.FindFieldValue(7, 2), nullptr);
    EXPECT_EQ(message_.FindFieldValue(7, -1), nullptr);
    EXPECT_STREQ(message_.FindFieldValue(0, 0), "from a");
    EXPECT_STREQ(message_.FindFieldValue(0, 3), "\ttwo");
    EXPECT_EQ(message_.FindFieldValue(0, 7), nullptr);
}

TEST_F(HeaderQueriesTest, GetFieldValueCopiesOrAnswersTheConventionsCodes) {
    char out[260];
    uint32_t length = 0;
    EXPECT_EQ(message_.GetFieldValue(6, out, &length, 0), kSuccess);
    EXPECT_STREQ(out, "first");
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(message_.GetFieldValue(6, out, &length, 1), kIndexOutOfRange);
    EXPECT_EQ(message_.GetFieldValue(6, nullptr, &length, 0), kNullBuffer);
    EXPECT_EQ(message_.GetFieldValue(6, out, nullptr, 0), kNullBuffer);
}

// The buffer has 260 places, so 259 characters and the closing NUL just fit. What length means
// depends on the result: characters without the NUL on success, 259 here, but the size needed with
// the NUL when the buffer is too short, 261 for 260 characters.
TEST(CopyConventionTest, ValueOf259FitsAndOf260AnswersTheNeededSize) {
    CKV_Msg message;
    message.AddField(std::string(259, 'a').c_str(), nullptr, 6);
    message.AddField(std::string(260, 'b').c_str(), nullptr, 6);
    message.AddField(std::string(260, 'c').c_str(), "X-Long-Name-", 21);
    char out[260];
    std::memset(out, '#', sizeof out);
    uint32_t length = 0;
    EXPECT_EQ(message.GetFieldValue(6, out, &length, 0), kSuccess);
    EXPECT_EQ(length, 259u);
    EXPECT_EQ(std::string(out), std::string(259, 'a'));

    std::memset(out, '#', sizeof out);
    EXPECT_EQ(message.GetFieldValue(6, out, &length, 1), kBufferTooShort);
    EXPECT_EQ(length, 261u);
    EXPECT_EQ(out[0], '#');  // nothing copied
}

TEST(CopyConventionTest, LongCustomNameAnswersTheNeededSize) {
    CKV_Msg message;
    const std::string name(259, 'n');  // 260 with the space AddField adds
    message.AddField("v", name.c_str(), 21);
    char out[260] = "x";
    uint32_t length = 0;
    EXPECT_EQ(message.GetCustomFieldName(0, out, &length), kBufferTooShort);
    EXPECT_EQ(length, 261u);
    EXPECT_STREQ(out, "x");
}

TEST_F(HeaderQueriesTest, GetFieldNameGivesTableNames) {
    char out[260];
    uint32_t length = 0;
    EXPECT_EQ(message_.GetFieldName(6, out, &length), kSuccess);
    EXPECT_STREQ(out, "Subject:");
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(message_.GetFieldName(0, out, &length), kSuccess);
    EXPECT_STREQ(out, "All Fields ");
    EXPECT_EQ(message_.GetFieldName(21, out, &length), kSuccess);
    EXPECT_STREQ(out, "Custom");
    EXPECT_EQ(message_.GetFieldName(22, out, &length), kIndexOutOfRange);
    EXPECT_EQ(message_.GetFieldName(-1, out, &length), kIndexOutOfRange);
    EXPECT_EQ(message_.GetFieldName(6, nullptr, &length), kNullBuffer);
}

// Names aren't made unique: a folded line repeats the name of the line it continues, and spellings
// that differ in case are listed as they came. A list with other records but no custom ones
// answers index 0 as out of range.
TEST_F(HeaderQueriesTest, GetCustomFieldNameListsOneNamePerCustomRecord) {
    char out[260];
    uint32_t length = 0;
    const char* expected[] = {"X-Foo: ", "X-Foo: ", "x-foo: ", "X-Bar: "};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(message_.GetCustomFieldName(i, out, &length), kSuccess) << i;
        EXPECT_STREQ(out, expected[i]);
        EXPECT_EQ(length, std::strlen(expected[i]));
    }
    EXPECT_EQ(message_.GetCustomFieldName(4, out, &length), kIndexOutOfRange);
    EXPECT_EQ(message_.GetCustomFieldName(-1, out, &length), kIndexOutOfRange);
    EXPECT_EQ(message_.GetCustomFieldName(0, out, nullptr), kNullBuffer);

    CKV_Msg noCustom;
    noCustom.AddField("s", nullptr, 6);
    EXPECT_EQ(noCustom.GetCustomFieldName(0, out, &length), kIndexOutOfRange);
}

// Case is ignored, but the rest of the name must match to the last character. Table names are
// stored without a space after the colon, so subject: finds its record while X-Foo: without the
// space finds nothing.
TEST_F(HeaderQueriesTest, NamesCompareWithoutRegardToCase) {
    EXPECT_EQ(message_.CountFieldsByName("x-FOO: "), 3);
    EXPECT_EQ(message_.CountFieldsByName("X-Foo:"), 0);  // custom names end with a space
    EXPECT_EQ(message_.CountFieldsByName("subject:"), 1);
    EXPECT_EQ(message_.CountFieldsByName(nullptr), 0);
    EXPECT_STREQ(message_.FindValueByName("X-FOO: ", 2), "three");
    EXPECT_EQ(message_.FindValueByName("X-FOO: ", 3), nullptr);
    EXPECT_EQ(message_.FindValueByName(nullptr, 0), nullptr);
    CKV_Msg empty;
    EXPECT_EQ(empty.CountFieldsByName("X-Foo: "), 0);
    EXPECT_EQ(empty.FindValueByName("X-Foo: ", 0), nullptr);
}

// The values are joined with nothing between them. That puts a folded value back together, but it
// also runs separate fields of one name into each other, which is why three follows two directly.
// When no record matches, the buffer stays as it was.
TEST_F(HeaderQueriesTest, JoinValuesByNameRestoresAFoldedField) {
    char out[1024] = "untouched";
    EXPECT_EQ(message_.JoinValuesByName("X-Foo: ", out), 1);
    EXPECT_STREQ(out, "one\ttwothree");
    EXPECT_EQ(message_.JoinValuesByName("X-Bar: ", out), 1);
    EXPECT_STREQ(out, "bar");
    std::strcpy(out, "untouched");
    EXPECT_EQ(message_.JoinValuesByName("X-None: ", out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(message_.JoinValuesByName(nullptr, out), 0);
    EXPECT_EQ(message_.JoinValuesByName("X-Foo: ", nullptr), 0);
}

// 1000 + 23 = 1023 characters and the NUL fill the buffer of 1024 exactly. One more character
// would need another place, so the call answers 0, with the values that fitted left in the buffer.
TEST(JoinValuesByNameTest, StopsBeforeTheTotalReaches1024) {
    CKV_Msg message;
    message.AddField(std::string(1000, 'a').c_str(), "X-A:", 21);
    message.AddField(std::string(23, 'b').c_str(), "X-A:", 21);
    char out[1024];
    EXPECT_EQ(message.JoinValuesByName("X-A: ", out), 1);
    EXPECT_EQ(std::strlen(out), 1023u);
    message.AddField("c", "X-A:", 21);
    EXPECT_EQ(message.JoinValuesByName("X-A: ", out), 0);
    EXPECT_EQ(std::string(out), std::string(1000, 'a') + std::string(23, 'b'));
}

// The first Received is the head of the list and the second lies in the middle, so both ways of
// unlinking a record are used.
TEST_F(HeaderQueriesTest, RemoveFieldsByTypeKeepsTheRestInOrder) {
    EXPECT_EQ(message_.RemoveFields(7, nullptr), 1);
    const std::vector<Record> expected = {{6, "Subject:", "first"},
                                          {21, "X-Foo: ", "one"},
                                          {21, "X-Foo: ", "\ttwo"},
                                          {21, "x-foo: ", "three"},
                                          {21, "X-Bar: ", "bar"}};
    EXPECT_EQ(Records(message_), expected);
    // Appending after a removal at the end still links to the last record.
    EXPECT_EQ(message_.RemoveFields(21, "X-BAR: "), 1);
    message_.AddField("new", nullptr, 2);
    EXPECT_EQ(Records(message_).back(), (Record{2, "To:", "new"}));
    EXPECT_EQ(message_.CountFields(0), 5);
}

// When a name is given, it decides alone and the type 21 isn't checked, which is why the Subject
// record can go too. Of five custom records the three spelled X-Foo or x-foo are removed; an empty
// name doesn't match.
TEST_F(HeaderQueriesTest, RemoveFieldsByNameComparesNamesOnly) {
    message_.AddField("nameless", "", 21);
    EXPECT_EQ(message_.RemoveFields(21, "X-FOO: "), 1);
    EXPECT_EQ(message_.CountFieldsByName("X-Foo: "), 0);
    EXPECT_EQ(message_.CountFields(21), 2);               // X-Bar and the nameless record stay
    EXPECT_EQ(message_.RemoveFields(21, "Subject:"), 1);  // the table name matches too
    EXPECT_EQ(message_.CountFields(6), 0);
}

TEST_F(HeaderQueriesTest, RemoveAllFieldsEmptiesTheList) {
    EXPECT_EQ(message_.RemoveFields(0, nullptr), 1);
    EXPECT_EQ(message_.headerList, nullptr);
    // With the list empty, the next record must become its head; a leftover link to the old last
    // record would lose it.
    message_.AddField("again", nullptr, 6);
    EXPECT_EQ(Records(message_), (std::vector<Record>{{6, "Subject:", "again"}}));
}

// A null name makes the type decide: all four custom records go, the folded one included, and 7 -
// 4 = 3 stay.
TEST_F(HeaderQueriesTest, RemoveCustomFieldsWithoutANameRemovesEveryCustomRecord) {
    EXPECT_EQ(message_.RemoveFields(21, nullptr), 1);
    EXPECT_EQ(message_.CountFields(21), 0);
    EXPECT_EQ(message_.CountFields(0), 3);
}

}  // namespace
