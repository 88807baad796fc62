// Body reads of a message that has no body buffer yet: the output reads as an empty text, and
// the caller's length is only ever written with a length the call measured.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/result_codes.h"
#include "message/message.h"

namespace {

using quorlen::kSuccess;

constexpr uint32_t kUntouched = 4242;

TEST(MissingBodyTest, ReadsAsEmptyAndLeavesTheLengthAlone) {
    CKV_Msg message;
    ASSERT_EQ(message.htmlBody, nullptr);

    uint32_t length = kUntouched;
    char narrow[4] = "abc";
    EXPECT_EQ(message.GetHtmlBody(narrow, sizeof narrow, &length), kSuccess);
    EXPECT_STREQ(narrow, "");
    EXPECT_EQ(length, kUntouched);

    length = kUntouched;
    char16_t wide[4] = u"abc";
    EXPECT_EQ(message.GetHtmlBodyWide(4, wide, &length), kSuccess);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(length, kUntouched);
}

TEST(MissingBodyTest, TextBodyWithoutBufferBehavesTheSame) {
    CKV_Msg message;
    message.textBody.reset();

    uint32_t length = kUntouched;
    char narrow[2] = "x";
    EXPECT_EQ(message.GetTextBody(narrow, sizeof narrow, &length), kSuccess);
    EXPECT_STREQ(narrow, "");
    EXPECT_EQ(length, kUntouched);

    char16_t wide[2] = u"x";
    EXPECT_EQ(message.GetTextBodyWide(2, wide, &length), kSuccess);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(length, kUntouched);
}

}  // namespace
