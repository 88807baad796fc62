// Every message of the shared corpus loads to a defined answer, and every wide-text query over
// it stays within its buffers (run under the sanitizer build as well).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/result_codes.h"
#include "foundation/t_string_list.h"
#include "message/message.h"
#include "message_fixture.h"
#include "tests/support/corpus.h"

namespace {

// Runs the queries in the order a reader would: decode a field, then read its values, then the
// bodies and attachments. Most results are not compared with a text; what counts is that no call
// leaves its buffer.
void QueryEverything(CKV_Msg& message) {
    char charset[41];
    char16_t wide[1024];
    uint32_t length = 0;
    for (FieldType type = 1; type <= kLastKnownField; ++type) {
        message.DecodeFieldValues(type, charset);
        for (int32_t i = 0; i < message.CountFields(type); ++i) {
            const int32_t result = message.GetFieldValueWide(type, i, wide, &length);
            EXPECT_TRUE(result == quorlen::kSuccess || result == quorlen::kBufferTooShort);
        }
    }
    char name[260];
    for (int32_t i = 0; message.GetCustomFieldName(i, name, &length) != quorlen::kIndexOutOfRange;
         ++i) {
        // Names come out as bytes while the value queries take wide text, so each byte is widened
        // on its own.
        const std::u16string wideName(name, name + std::strlen(name));
        message.DecodeCustomValues(wideName.c_str(), charset);
        message.GetCustomValueWide(wideName.c_str(), wide);
    }
    const std::u16string text = quorlen::test::BodyWide(message, false);
    // Converting may shrink a text but must not give more UTF-16 units than the body has bytes.
    EXPECT_LE(text.size(), message.TextBodyBytes().size());
    EXPECT_NE(text, u"<conversion refused>");
    EXPECT_NE(quorlen::test::BodyWide(message, true), u"<conversion refused>");
    const int32_t count = message.codecs[message.selectedCodec]->AttachmentCount();
    // Runs from -1 to count, one step past each end, so the refusal of bad indexes is exercised
    // too.
    for (int32_t i = -1; i <= count; ++i) {
        char16_t attachmentName[260];
        char16_t type[260];
        CKV_TStringList params;
        message.GetAttachmentInfoWide(i, attachmentName, type, &params);
    }
}

TEST(CorpusSweepTest, EveryMessageLoadsAndConverts) {
    const auto files = quorlen::test::CorpusMessages();
    QUORLEN_SKIP_WITHOUT_CORPUS(files);
    // Lives across the whole loop, so what one message leaves behind meets the next. The message
    // inside the loop starts clean, which tells a bad file from a bad carry-over.
    CKV_Msg reused;  // a second load into the same object must hold too
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        CKV_Msg message;
        const int32_t result = quorlen::test::LoadFile(message, file);
        EXPECT_TRUE(result == quorlen::kSuccess || result == quorlen::kBufferTooShort) << result;
        QueryEverything(message);
        quorlen::test::LoadFile(reused, file);
        QueryEverything(reused);
    }
}

}  // namespace
