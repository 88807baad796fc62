// The document reads its file once; the loader and the codecs work from those bytes and give
// every answer that reading the file by name gives: the same fields, bodies and attachments for
// lone CRs, NUL bytes, long lines and parts that begin after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasource/file_data_source.h"
#include "support/data_sources.h"
#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"
#include "viewer_test_support.h"

namespace {

using viewer_test::TempFile;

// What a loaded message shows: its fields, its bodies, and each attachment's answer and bytes.
std::vector<std::string> Reading(CKV_Msg& message) {
    std::vector<std::string> out;
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        out.push_back(std::string(field->name.get()) + "|" + field->value.get());
    }
    out.push_back(std::string("text|") + message.textBody.get());
    out.push_back(std::string("html|") + (message.htmlBody ? message.htmlBody.get() : ""));
    if (CKV_Encode* codec = message.AttachmentCodec()) {
        for (int32_t i = 0; i < codec->AttachmentCount(); ++i) {
            quorlen::test::LimitedDestination sink;
            const int32_t result = codec->ExtractAttachment(i, &sink, 0);
            out.push_back(std::to_string(result) + "|" + sink.bytes);
        }
    }
    return out;
}

std::string Multipart(const std::string& firstBody, const std::string& base64 = "aGVsbG8=\r\n") {
    return "Subject: parts\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
           "Content-Type: text/plain\r\n\r\n" +
           firstBody +
           "\r\n--b\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           base64 + "--b--\r\n";
}

// Over two megabytes of base64 lines.
std::string BigBase64() {
    std::string lines;
    while (lines.size() < (2u << 20) + 5000) {
        lines += std::string(76, 'Q') + "\r\n";
    }
    return lines;
}

TEST(DocumentReadOnce, AnswersAsReadingTheFileByNameDoes) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"lone CR line ends", "Subject: one\rTo: x\r\rbody\rmore\r"},
        {"lone CRs beside CR LF", "Subject: a\rb\r\nTo: x\r\n\r\nbo\rdy\r\n"},
        {"NUL in the headers", std::string("Subject: a\0b\r\nTo: x\r\n\r\nbody\r\n", 28)},
        {"NUL before the parts", Multipart(std::string("te\0xt", 5))},
        {"a line longer than the read-ahead", Multipart(std::string(10000, 'x'))},
        {"an attachment across the blocks of the bytes read", Multipart("x", BigBase64())},
        {"uuencode", "Subject: uu\r\n\r\ntext\r\nbegin 644 h.txt\r\n%:&5L;&\\\r\n`\r\nend\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.bytes);
        const std::u16string path = file.WidePath();
        CQuorlenDoc document;
        ASSERT_TRUE(document.OnOpenDocument(path.c_str(), nullptr));
        CKV_Msg byName;
        CKV_FileDataSource source(path.c_str(), CQuorlenDoc::kReadAhead);
        ASSERT_EQ(byName.LoadMessage(&source), 0);
        EXPECT_EQ(Reading(document.message), Reading(byName));
    }
}

// The bytes read are never written: a source over them refuses to be opened for writing.
TEST(DocumentReadOnce, BytesReadAreNeverWritten) {
    const std::string bytes = "Subject: kept\r\n\r\nbody\r\n";
    auto image = FileImage::Of(bytes.data(), bytes.size());
    ASSERT_TRUE(image);
    CKV_FileDataSource source(u"/nonexistent/named.eml", 4096, image);
    EXPECT_EQ(source.Open(WriteMode), -1);
    EXPECT_EQ(source.Open(AppendMode), -1);
    ASSERT_EQ(source.Open(ReadMode), 0);
    EXPECT_EQ(source.Seek(0, SeekFromEnd), static_cast<int32_t>(bytes.size()));
    std::unique_ptr<CKV_DataSource> clone = source.Clone();
    ASSERT_TRUE(clone);
    ASSERT_EQ(clone->Open(ReadMode), 0);
    char line[100] = {};
    EXPECT_EQ(clone->ReadLine(line, sizeof line), 15);
    EXPECT_STREQ(line, "Subject: kept\r\n");
}

}  // namespace
