// Decoding reads a block in lines of at most 99 bytes: what is left of a longer data line comes
// back as a line of its own and is decoded by its first character like any other; what is left
// of a longer begin line is skipped.
#include <gtest/gtest.h>

#include <string>

#include "codecs/uu_encode.h"
#include "foundation/result_codes.h"
#include "uu_test_support.h"

namespace {

using uutest::LimitedDestination;
using uutest::Message;
using uutest::TempFile;
using uutest::TextSource;

struct LongLineCase {
    const char* what;
    std::string block;
    int32_t result;
    std::string bytes;
};

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(UuLongLines, TheRestOfALongLineIsALineOfItsOwn) {
    // "begin 644 " and 89 name bytes fill the first 99 bytes; the name's last five bytes follow.
    const std::string longName = std::string(89, 'N') + "#86)C";
    // 'M', 60 data characters and 38 grave accents fill 99 bytes; two more accents follow.
    const std::string longData = "M" + Repeat("86)C", 15) + std::string(40, '`');
    const LongLineCase cases[] = {
        {"tail of the begin line is skipped", "begin 644 " + longName + "\r\n#86)C\r\nend\r\n",
         quorlen::kSuccess, "abc"},
        {"a begin line of 300 name bytes",
         "begin 644 " + std::string(300, 'n') + "\r\n#86)C\r\nend\r\n", quorlen::kSuccess, "abc"},
        // A piece that starts with "begin " inside a long line does not begin a block.
        {"begin inside a long line",
         "begin 644 " + std::string(89, 'N') + "begin 644 x\r\n#86)C\r\nend\r\n", quorlen::kSuccess,
         "abc"},
        {"tail of a data line is a count-0 line", longData + "\r\n#86)C\r\nend\r\n",
         quorlen::kSuccess, Repeat("abc", 15)},
    };
    for (const LongLineCase& c : cases) {
        // The block is preceded by its begin line unless the case brings its own.
        const std::string block =
            c.block.starts_with("begin ") ? c.block : "begin 644 a\r\n" + c.block;
        TextSource memory(Message(block));
        TempFile file("long_lines.eml", Message(block));
        for (CKV_DataSource* source : {static_cast<CKV_DataSource*>(memory.get()),
                                       static_cast<CKV_DataSource*>(file.get())}) {
            CKV_UUEncode codec;
            ASSERT_EQ(codec.ScanSource(source), quorlen::kSuccess) << c.what;
            ASSERT_EQ(codec.AttachmentCount(), 1) << c.what;
            LimitedDestination out;
            EXPECT_EQ(codec.ExtractAttachment(0, &out, 0), c.result) << c.what;
            EXPECT_EQ(out.bytes, c.bytes) << c.what;
        }
    }
}

}  // namespace
