// Header fields read whole: grouping of folded lines, names as written, unfolding and the
// decoding of encoded words over the whole value.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "message/whole_field.h"
#include "tests/message/message_fixture.h"
#include "tests/support/case_printer.h"

namespace {

using quorlen::test::PrintTo;

using quorlen::message::WholeField;
using quorlen::message::WholeFields;
using NameValue = std::pair<std::string, std::string>;

std::vector<NameValue> NamesAndValues(const CKV_Msg& message) {
    std::vector<NameValue> out;
    for (const WholeField& field : WholeFields(message)) {
        out.emplace_back(field.name, field.value);
    }
    return out;
}

struct WholeCase {
    const char* label;
    std::string header;  // the header block, each line with its CR LF
    std::vector<NameValue> fields;
};

class WholeFieldsOf : public testing::TestWithParam<WholeCase> {};

TEST_P(WholeFieldsOf, Message) {
    const WholeCase& c = GetParam();
    CKV_Msg message;
    ASSERT_EQ(quorlen::test::LoadBytes(message, c.header + "\r\nbody\r\n"), quorlen::kSuccess);
    EXPECT_EQ(NamesAndValues(message), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WholeFieldsOf,
    testing::Values(
        // A word split over two folded lines reads as one word.
        WholeCase{"WordSplitOverAFold",
                  "Subject: =?utf-8?Q?Do_you_under?=\r\n =?utf-8?Q?stand?=\r\n",
                  {{"Subject", "Do you understand"}}},
        // A UTF-8 character split between two words on one line survives.
        WholeCase{"CharacterSplitBetweenWords",
                  "Subject: =?utf-8?B?4oI=?= =?utf-8?B?rA==?= euro\r\n",
                  {{"Subject", "€ euro"}}},
        WholeCase{"BlankBetweenWordAndTextKept",
                  "Subject: Re: =?iso-8859-1?Q?caf=E9?= ok\r\n",
                  {{"Subject", "Re: café ok"}}},
        WholeCase{"FoldedPlainTextUnfolded",
                  "X-Long: one\r\n two\r\n\tthree\r\n",
                  {{"X-Long", "one two\tthree"}}},
        WholeCase{"FieldsInMessageOrder",
                  "Received: a\r\nReceived: b\r\n (c)\r\nFrom: x@y\r\nX-A: 1\r\nx-a: 2\r\n",
                  {{"Received", "a"},
                   {"Received", "b (c)"},
                   {"From", "x@y"},
                   {"X-A", "1"},
                   {"x-a", "2"}}},
        WholeCase{"NameAsWrittenBlanksTrimmed",
                  "SUBJECT:   hi  \r\nSubject : old\r\n",
                  {{"SUBJECT", "hi"}, {"Subject", "old"}}},
        // A "=?" that begins no word stays as written; the words around it still decode.
        WholeCase{"BrokenWordKept",
                  "Subject: =?utf-8?Q?ok?= =?broken and =?x?Q?=4\r\n",
                  {{"Subject", "ok =?broken and =?x?Q?=4"}}},
        WholeCase{"LowerCaseHexAndBareEquals",
                  "Subject: =?iso-8859-1?q?caf=e9_=G?=\r\n",
                  {{"Subject", "café =G"}}},
        // Base64 as RFC 2045 reads it: unpadded, and characters outside the alphabet skipped.
        WholeCase{"BWordsUnpaddedAndWithStrays",
                  "Subject: =?utf-8?B?aGVsbA?= =?utf-8?B?IHdv*cmxk?=\r\n",
                  {{"Subject", "hell world"}}},
        WholeCase{"RawUtf8AndRawLatin1",
                  "Content-Type: text/plain; charset=iso-8859-1\r\nSubject: caf\xc3\xa9\r\n"
                  "X-Old: caf\xe9\r\n",
                  {{"Content-Type", "text/plain; charset=iso-8859-1"},
                   {"Subject", "café"},
                   {"X-Old", "café"}}},
        // Lines that are no field keep a nameless entry: a mailbox line, a stray line.
        WholeCase{"LinesThatAreNoField",
                  "From someone@example Mon Jan  1 00:00:00 2024\r\nSubject: s\r\nno colon\r\n",
                  {{"", "From someone@example Mon Jan  1 00:00:00 2024"},
                   {"Subject", "s"},
                   {"", "no colon"}}},
        WholeCase{"ContinuationBeforeAnyField",
                  " stray\r\nSubject: s\r\n",
                  {{"", " stray"}, {"Subject", "s"}}},
        WholeCase{"EmptyValue", "Subject:\r\nCc: \r\n", {{"Subject", ""}, {"Cc", ""}}},
        // ASCII text is ASCII whatever the body's charset: UTF-7 would read "+" as a shift.
        WholeCase{"AsciiInAUtf7Message",
                  "Content-Type: text/plain; charset=UTF-7\r\nSubject: Fr+APY-sche, C++\r\n"
                  "X-Word: =?utf-7?Q?Fr+APY-sche?=\r\n",
                  {{"Content-Type", "text/plain; charset=UTF-7"},
                   {"Subject", "Fr+APY-sche, C++"},
                   {"X-Word", "Fr\u00f6sche"}}},
        // Raw ISO-2022-JP shifts with ESC, which no ASCII text holds: it still reads as such.
        WholeCase{"RawIso2022Jp",
                  "Content-Type: text/plain; charset=iso-2022-jp\r\nSubject: \x1b$B-b\x1b(B\r\n",
                  {{"Content-Type", "text/plain; charset=iso-2022-jp"}, {"Subject", "\u2116"}}}),
    [](const testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.label); });

TEST(WholeFields, KeepTheLinesAsTheMessageHoldsThem) {
    CKV_Msg message;
    ASSERT_EQ(quorlen::test::LoadBytes(
                  message, "subject:=?utf-8?Q?a?=\r\n\t=?utf-8?Q?b?=\r\nX-Y: z\r\n\r\n"),
              quorlen::kSuccess);
    const std::vector<WholeField> fields = WholeFields(message);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].lines,
              (std::vector<std::string_view>{"subject:=?utf-8?Q?a?=", "\t=?utf-8?Q?b?="}));
    EXPECT_EQ(fields[0].value, "ab");
    EXPECT_EQ(fields[1].lines, (std::vector<std::string_view>{"X-Y: z"}));
}

// A reader of values alone gets the same names and values without the lines.
TEST(WholeFields, VisitedWithoutLinesGiveTheSameValues) {
    CKV_Msg message;
    ASSERT_EQ(quorlen::test::LoadBytes(message,
                                       "subject:=?utf-8?Q?a?=\r\n\t=?utf-8?Q?b?=\r\n c\r\n"
                                       "X-Y: z\r\nno colon\r\n\r\n"),
              quorlen::kSuccess);
    std::vector<NameValue> with;
    std::vector<NameValue> without;
    quorlen::message::VisitWholeFields(
        message, [&](const WholeField& field) { with.emplace_back(field.name, field.value); });
    quorlen::message::VisitWholeFields(
        message,
        [&](const WholeField& field) {
            EXPECT_TRUE(field.lines.empty());
            without.emplace_back(field.name, field.value);
        },
        false);
    EXPECT_EQ(without, with);
    ASSERT_GE(with.size(), 2u);
    EXPECT_EQ(with[0], (NameValue{"subject", "ab c"}));
}

// The tree decodes records in place; the whole fields read the lines as loaded all the same.
TEST(WholeFields, SameAfterTheRecordsAreDecodedInPlace) {
    CKV_Msg message;
    ASSERT_EQ(quorlen::test::LoadBytes(message,
                                       "Subject: =?koi8-r?Q?=F0?=\r\n =?utf-8?Q?=E2=82=AC?=\r\n"
                                       "X-Z: =?utf-8?Q?z?=\r\n\r\n"),
              quorlen::kSuccess);
    const std::vector<NameValue> before = NamesAndValues(message);
    char charset[CKV_Msg::kCharsetNameSize] = {};
    message.DecodeFieldValues(kFieldSubject, charset);
    message.DecodeValuesByName("X-Z: ", charset);
    EXPECT_EQ(NamesAndValues(message), before);
    EXPECT_EQ(before, (std::vector<NameValue>{{"Subject", "П€"}, {"X-Z", "z"}}));
}

TEST(WholeFields, RecordsAddedByNameReadAsFields) {
    CKV_Msg message;
    ASSERT_EQ(message.AddField("first", nullptr, kFieldSubject), 1);
    ASSERT_EQ(message.AddField(" second", nullptr, kFieldSubject), 1);
    ASSERT_EQ(message.AddField("v", "X-Custom:", kFieldCustom), 1);
    ASSERT_EQ(message.AddField(" w", "X-Other: ", kFieldCustom), 1);
    const std::vector<WholeField> fields = WholeFields(message);
    EXPECT_EQ(
        NamesAndValues(message),
        (std::vector<NameValue>{{"Subject", "first second"}, {"X-Custom", "v"}, {"X-Other", "w"}}));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].lines, (std::vector<std::string_view>{"Subject: first", " second"}));
    EXPECT_EQ(quorlen::message::FindWholeField(fields, "x-other"), &fields[2]);
    EXPECT_EQ(quorlen::message::FindWholeField(fields, "X-None"), nullptr);
}

}  // namespace
