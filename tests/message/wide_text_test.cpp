// Encoded words decoded in place, and header values, bodies and attachment information as
// wide text in the code page of their character set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/result_codes.h"
#include "foundation/t_string_list.h"
#include "message/message.h"
#include "message_fixture.h"

namespace {

using quorlen::kBufferTooShort;
using quorlen::kIndexOutOfRange;
using quorlen::kNullBuffer;
using quorlen::kOperationFailed;
using quorlen::kSuccess;
using quorlen::test::LoadBytes;
using quorlen::test::LoadFixture;

// Reads one value through the fixed-size call. The buffer starts as "?", so a call that fails
// without writing hands back "?" next to the failed status check, not leftover stack contents. It
// has room for 259 units and the terminator.
std::u16string FieldWide(CKV_Msg& message, FieldType type, int32_t index = 0) {
    char16_t out[260] = u"?";
    uint32_t length = 0;
    EXPECT_EQ(message.GetFieldValueWide(type, index, out, &length), kSuccess);
    return out;
}

TEST(HeaderDecodingTest, EachEncodedValueReadsInItsOwnCharsetAndOthersInTheMessages) {
    CKV_Msg message;
    ASSERT_EQ(LoadFixture(message, "encoded_subject.eml"), 0);
    // Values are read in the message's character set (cp1252 here).
    EXPECT_EQ(message.HeaderCodePage(), 1252u);
    // The From value holds raw 8-bit bytes. BF E0 D8 D2 D5 E2 would be Привет in ISO-8859-5, but
    // nothing in the value says so, and code page 1252 turns them into these six accented
    // characters.
    EXPECT_EQ(FieldWide(message, 5), u"\u00bf\u00e0\u00d8\u00d2\u00d5\u00e2 <a@example.org>");

    // Prefilled so that the check below can succeed only if the call itself writes the name.
    char charset[41] = "junk";
    EXPECT_EQ(message.DecodeFieldValues(6, charset), 0);
    EXPECT_STREQ(charset, "ISO-8859-5");
    EXPECT_STREQ(message.headerCharsetName, "ISO-8859-5");
    // The decoded value holds the words' text as UTF-8.
    EXPECT_STREQ(message.FindFieldValue(6, 0), "Привет");
    EXPECT_EQ(FieldWide(message, 6), u"Привет");
    // The plain From value keeps the message's code page: the Subject's words don't name it.
    EXPECT_EQ(message.HeaderCodePage(), 1252u);
    EXPECT_EQ(FieldWide(message, 5), u"\u00bf\u00e0\u00d8\u00d2\u00d5\u00e2 <a@example.org>");
    EXPECT_EQ(message.TextBodyCodePage(), 1252u);

    // A B-encoded word in another field: the last word met names the header charset.
    EXPECT_EQ(message.DecodeFieldValues(10, charset), 0);
    // This spelling is lower case where the Subject's was upper case, so both the caller's buffer
    // and headerCharsetName must have been written again by this call.
    EXPECT_STREQ(charset, "iso-8859-5");
    EXPECT_STREQ(message.headerCharsetName, "iso-8859-5");
    EXPECT_EQ(FieldWide(message, 10), u"мир");
    // The Subject still reads correctly although headerCharsetName has been replaced since: a
    // decoded value is kept as UTF-8 and no longer depends on that name.
    EXPECT_EQ(FieldWide(message, 6), u"Привет");
}

TEST(HeaderDecodingTest, DecodingIsIdempotentAndSkipsPlainValues) {
    CKV_Msg message;
    ASSERT_EQ(LoadFixture(message, "encoded_subject.eml"), 0);
    char charset[41];
    message.DecodeFieldValues(6, charset);
    // Taken as a copy, so the comparison below holds against the first result whatever the second
    // call does to the record.
    const std::string once = message.FindFieldValue(6, 0);
    // A marker in place of the name from the first call. Without it, a second call that wrote the
    // same name again could not be told from one that wrote nothing.
    std::strcpy(charset, "keep");
    EXPECT_EQ(message.DecodeFieldValues(6, charset), 0);
    EXPECT_STREQ(charset, "keep");  // no record held encoded words
    EXPECT_EQ(message.FindFieldValue(6, 0), once);
    // The From field has a record but no encoded words, so the answer is still 0 and the header
    // charset name stays the one the Subject gave.
    EXPECT_EQ(message.DecodeFieldValues(5, charset), 0);
    EXPECT_STREQ(message.headerCharsetName, "ISO-8859-5");
}

// The answer 1 means there was nothing to search or no name to search for. A search that ran
// answers 0, even when it decoded nothing.
TEST(HeaderDecodingTest, EmptyListOrNullNameAnswersOne) {
    CKV_Msg message;
    char charset[41];
    EXPECT_EQ(message.DecodeFieldValues(6, charset), 1);
    EXPECT_EQ(message.DecodeValuesByName("X-A: ", charset), 1);
    // With a record in the list, the next two answers of 1 can come only from the null name and no
    // longer from the empty list.
    message.AddField("v", nullptr, 6);
    EXPECT_EQ(message.DecodeValuesByName(nullptr, charset), 1);
    EXPECT_EQ(message.DecodeCustomValues(nullptr, charset), 1);
    // A null charset buffer is accepted here; the value "v" has no encoded word, so there is no
    // name to report.
    EXPECT_EQ(message.DecodeFieldValues(6, nullptr), 0);
}

TEST(HeaderDecodingTest, DecodingByNameIsCaseSensitiveWhileJoiningIsNot) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message,
                        "X-Enc: =?koi8-r?Q?=F0?=\r\n"
                        "x-enc: =?koi8-r?Q?=F2?=\r\n"
                        "\r\n"),
              0);
    char charset[41];
    // Only the record spelled exactly "X-Enc: " is decoded: its F0 becomes П, while the second
    // record, spelled in lower case, keeps its encoded word as raw text.
    EXPECT_EQ(message.DecodeCustomValues(u"X-Enc: ", charset), 0);
    EXPECT_STREQ(message.FindFieldValue(21, 0), "П");
    EXPECT_STREQ(message.FindFieldValue(21, 1), "=?koi8-r?Q?=F2?=");
    EXPECT_STREQ(message.headerCharsetName, "koi8-r");

    char16_t joined[1024] = u"?";
    // Joining ignores case, so "X-ENC: " collects both records in list order with nothing between
    // them: the decoded П, then the untouched encoded word of the second.
    EXPECT_EQ(message.GetCustomValueWide(u"X-ENC: ", joined), 1);
    EXPECT_EQ(std::u16string(joined), u"П=?koi8-r?Q?=F2?=");
}

// The Subject comes before the Content-Type that names its charset, so the charset has to apply to
// the header as a whole and not just to the lines after it. The quotes around koi8-r are not part
// of the name.
TEST(HeaderWideTest, WithoutEncodedWordsValuesUseTheContentTypeCharset) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message,
                        "Subject: \xf0\xd2\xc9\xd7\xc5\xd4\r\n"
                        "Content-Type: text/plain; charset=\"koi8-r\"\r\n\r\nb\r\n"),
              0);
    EXPECT_EQ(FieldWide(message, 6), u"Привет");
}

TEST(HeaderWideTest, GetFieldValueWidePassesTheQueryCodesOn) {
    CKV_Msg message;
    // 300 characters need 301 units with the terminator, more than the 260 given below. The
    // refused call reports 301 and leaves the buffer as it was.
    message.AddField(std::string(300, 'a').c_str(), nullptr, 6);
    char16_t out[260] = u"untouched";
    uint32_t length = 0;
    EXPECT_EQ(message.GetFieldValueWide(6, 0, out, &length), kBufferTooShort);
    EXPECT_EQ(length, 301u);
    EXPECT_EQ(std::u16string(out), u"untouched");
    // There is one Subject record, so index 1 is the first one past the end.
    EXPECT_EQ(message.GetFieldValueWide(6, 1, out, &length), kIndexOutOfRange);
    EXPECT_EQ(message.GetFieldValueWide(6, 0, out, nullptr), kNullBuffer);
    EXPECT_EQ(message.GetFieldValueWide(6, 0, nullptr, &length), kNullBuffer);
}

TEST(HeaderWideTest, CustomValueOfAnUnknownNameLeavesTheBufferAlone) {
    CKV_Msg message;
    message.AddField("v", "X-A:", 21);
    char16_t out[1024] = u"untouched";
    EXPECT_EQ(message.GetCustomValueWide(u"X-B: ", out), 0);
    EXPECT_EQ(message.GetCustomValueWide(nullptr, out), 0);
    EXPECT_EQ(message.GetCustomValueWide(u"X-\u0416: ", out), 0);  // no narrow form
    EXPECT_EQ(std::u16string(out), u"untouched");
    // The stored name is "X-A:" and the one asked for is "x-a: ", so neither the case nor the
    // blank after the colon keeps them from matching. The answer 1 means found, and 0 not found.
    EXPECT_EQ(message.GetCustomValueWide(u"x-a: ", out), 1);
    EXPECT_EQ(std::u16string(out), u"v");
}

// A new message has an empty text body with a buffer, unlike its HTML body, so a size query can be
// answered: one unit, for the terminator alone.
TEST(BodyWideTest, SizeProtocolOnAnEmptyBody) {
    CKV_Msg message;
    uint32_t length = 0;
    char16_t out[4] = u"xyz";
    EXPECT_EQ(message.GetTextBodyWide(0, out, &length), kBufferTooShort);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(message.GetTextBodyWide(1, out, &length), kSuccess);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(message.GetTextBodyWide(0, out, nullptr), kNullBuffer);
    EXPECT_EQ(message.GetTextBodyWide(1, nullptr, &length), kNullBuffer);
}

TEST(BodyWideTest, SizeProtocolOnATenByteBody) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "\r\n12345678"), 0);  // the loader adds CR LF: 10 bytes
    uint32_t length = 0;
    char16_t out[16] = u"untouched";
    EXPECT_EQ(message.GetTextBodyWide(1, out, &length), kBufferTooShort);
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(std::u16string(out), u"untouched");
    // Room for the ten characters but not for the terminator is still too short; eleven is the
    // smallest size that works.
    EXPECT_EQ(message.GetTextBodyWide(10, out, &length), kBufferTooShort);
    // The 11 reported by the refused call serves as the size. On success the same variable is set
    // to 10, because a refused call counts the terminator and a successful one does not.
    EXPECT_EQ(message.GetTextBodyWide(length, out, &length), kSuccess);
    EXPECT_EQ(std::u16string(out), u"12345678\r\n");
    EXPECT_EQ(length, 10u);
}

TEST(BodyWideTest, NarrowBodyCopyFollowsTheSameSizes) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "\r\nabc"), 0);
    char out[8] = "xxxxxxx";
    uint32_t length = 0;
    // "abc" and the added CR LF make 5 bytes, so 5 lacks just the terminator and 6 is enough. The
    // x filler shows that the refused call wrote nothing.
    EXPECT_EQ(message.GetTextBody(out, 5, &length), kBufferTooShort);
    EXPECT_EQ(length, 6u);
    EXPECT_STREQ(out, "xxxxxxx");
    EXPECT_EQ(message.GetTextBody(out, 6, &length), kSuccess);
    EXPECT_STREQ(out, "abc\r\n");
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(message.GetTextBody(nullptr, 6, &length), kNullBuffer);
    EXPECT_EQ(message.GetTextBody(out, 6, nullptr), kNullBuffer);
}

// A body that has no buffer (the HTML body before the first load, a text body taken away): the
// output reads as an empty text, and the caller's length is only ever written with a length the
// call measured.
TEST(BodyWideTest, BodyWithoutABufferReadsAsEmptyAndLeavesTheLengthAlone) {
    // A value that no body in this test could measure, so finding it again proves that the length
    // was not written.
    constexpr uint32_t kUntouched = 4242;
    struct Case {
        const char* what;
        bool html;
    };
    for (const Case& c : {Case{"HTML body before the first load", true},
                          Case{"text body without its buffer", false}}) {
        SCOPED_TRACE(c.what);
        CKV_Msg message;
        if (!c.html) {
            message.textBody.reset();
        }
        // Checks the precondition for both cases. If a new message ever started with an HTML
        // buffer, the expectations below would be about a different situation.
        ASSERT_EQ(c.html ? message.htmlBody.get() : message.textBody.get(), nullptr);
        // The narrow calls take the buffer first and the wide calls take the size first. These two
        // lambdas hide which body is meant but keep that difference in order.
        const auto narrowBody = [&](char* out, uint32_t size, uint32_t* length) {
            return c.html ? message.GetHtmlBody(out, size, length)
                          : message.GetTextBody(out, size, length);
        };
        const auto wideBody = [&](uint32_t size, char16_t* out, uint32_t* length) {
            return c.html ? message.GetHtmlBodyWide(size, out, length)
                          : message.GetTextBodyWide(size, out, length);
        };

        uint32_t length = kUntouched;
        char narrow[4] = "abc";
        EXPECT_EQ(narrowBody(narrow, sizeof narrow, &length), kSuccess);
        EXPECT_STREQ(narrow, "");
        EXPECT_EQ(length, kUntouched);

        char16_t wide[4] = u"abc";
        // An existing but empty body answers kBufferTooShort and a length of 1 here. BodyWide in
        // the fixture header relies on the difference: it takes any other code from its size query
        // as an empty text.
        EXPECT_EQ(wideBody(0, wide, &length), kIndexOutOfRange);  // no size to report
        EXPECT_EQ(wideBody(4, wide, &length), kSuccess);
        EXPECT_EQ(wide[0], 0);
        EXPECT_EQ(length, kUntouched);
    }
}

TEST(BodyWideTest, BodyConvertsWithTheMessageCharsetWithoutAPartCharset) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message,
                        "Content-Type: text/plain; charset=\"windows-1251\"\r\n\r\n"
                        "\xcf\xf0\xe8\xe2\xe5\xf2\r\n"),
              0);
    // The body's own code page falls back to the one from the Content-Type, and the 1251 bytes
    // then read as Привет.
    EXPECT_EQ(message.TextBodyCodePage(), 1251u);
    char16_t out[32];
    uint32_t length = 0;
    ASSERT_EQ(message.GetTextBodyWide(32, out, &length), kSuccess);
    EXPECT_EQ(std::u16string(out), u"Привет\r\n");
}

TEST(AttachmentWideTest, IndexBeyondTheAttachmentsGivesEmptyTexts) {
    CKV_Msg message;
    ASSERT_EQ(LoadBytes(message, "Subject: s\r\n\r\nb\r\n"), 0);
    char16_t name[260] = u"x";
    char16_t type[260] = u"y";
    CKV_TStringList params;
    EXPECT_EQ(message.GetAttachmentInfoWide(5, name, type, &params), kOperationFailed);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(type[0], 0);
    EXPECT_EQ(params.Count(), 0);
    // Selecting an empty slot must make even index 0 fail. The type and parameter outputs are
    // null, so this also covers a caller who asks for the name alone.
    message.selectedCodec = 3;  // an empty slot
    EXPECT_EQ(message.GetAttachmentInfoWide(0, name, nullptr, nullptr), kOperationFailed);
}

// The start of a long value reads as the start of the whole: a single line in ASCII or UTF-8,
// a field folded over lines, a value in the header's 8-bit charset; however much is asked.
TEST(HeaderDecodingTest, StartOfAValueReadsAsTheWholeCutThere) {
    // Each é takes two bytes but one wide unit, so over 3000 folded lines the byte count and the
    // unit count drift far apart. A cut made by counting bytes would land in the wrong place.
    std::string folded = "Subject: first";
    for (int i = 0; i < 3000; ++i) {
        folded += "\r\n caf\xC3\xA9 " + std::to_string(i);
    }
    // In the second text the x's fill units 0 to 1999, the euro sign is unit 2000 and the emoji is
    // the surrogate pair 2001 and 2002. Asking for 2001 units stops just before the pair, and
    // asking for 2002 cuts it in half, which the expected substring does too.
    const std::string cases[] = {
        "Subject: " + std::string(100'000, 'a'),
        "Subject: " + std::string(2000, 'x') + "\xE2\x82\xAC\xF0\x9F\x98\x80" +
            std::string(500, 'z'),
        folded, "Subject: " + std::string(3000, '\xE9'),  // Latin-1 bytes, not UTF-8
    };
    for (const std::string& field : cases) {
        CKV_Msg message;
        ASSERT_EQ(LoadBytes(message, field + "\r\n\r\nbody\r\n"), 0);
        // The message has a single header field, so the first record is the entire list, with all
        // of its folded lines.
        const HeaderField* const records[] = {message.headerList};
        std::u16string whole;
        message.AppendValuesWide(records, whole);
        // Asking for 0 must append nothing. Asking for ten more than there is must give the whole
        // text, as substr also stops at the end.
        for (const size_t most : {size_t{0}, size_t{1}, size_t{2001}, size_t{2002}, size_t{4096},
                                  whole.size(), whole.size() + 10}) {
            std::u16string start;
            message.AppendValuesWide(records, start, most);
            EXPECT_EQ(start, whole.substr(0, most)) << field.substr(0, 20) << " " << most;
        }
    }
}

}  // namespace
