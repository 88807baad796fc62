// The document reads its file once; the loader and the codecs work from those bytes and give
// every answer that reading the file by name gives: the same fields, bodies and attachments for
// lone CRs, NUL bytes, long lines and parts that begin after them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datasource/file_data_source.h"
#include "mail/attachment_extractor.h"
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
        for (std::size_t k = 0; k < field->LineCount(); ++k) {
            out.push_back(std::string(field->name.get()) + "|" + field->ValueAt(k));
        }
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

// Base64 lines of more than a file that is held in memory, so that a file holding them is read
// where each view needs its bytes.
std::string BigBase64() {
    std::string lines;
    while (lines.size() < FileImage::kHeldSize + 5000) {
        lines += std::string(76, 'Q') + "\r\n";
    }
    return lines;
}

std::string BareLf(std::string bytes) {
    std::string out;
    for (char c : bytes) {
        if (c != '\r') {
            out.push_back(c);
        }
    }
    return out;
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
        // Files larger than the held size are read a window at a time.
        {"a large file uuencoded after a long text",
         "Subject: uu\r\n\r\n" + BigBase64() + "begin 644 h.txt\r\n%:&5L;&\\\r\n`\r\nend\r\n" +
             BigBase64()},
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

// A large file whose lines end in LF alone, looked through a block at a time, reads as the same
// file with CR LF line ends.
TEST(DocumentReadOnce, ALargeFileOfBareLfReadsAsItsCrLfForm) {
    const std::string crlf = Multipart("line one\r\nline two", BigBase64());
    TempFile lf(BareLf(crlf));
    TempFile crlfFile(crlf);
    CQuorlenDoc lfDocument;
    CQuorlenDoc crlfDocument;
    ASSERT_TRUE(lfDocument.OnOpenDocument(lf.WidePath().c_str(), nullptr));
    ASSERT_TRUE(crlfDocument.OnOpenDocument(crlfFile.WidePath().c_str(), nullptr));
    EXPECT_EQ(Reading(lfDocument.message), Reading(crlfDocument.message));
}

// A large file cut or grown after its opening: the attachment read from it afterwards is
// refused as a cut one (its file removed again) and the document says the file changed,
// rather than pass a short attachment off as the whole one or crash.
TEST(DocumentReadOnce, AFileChangedBetweenOpeningAndExtractingIsAnError) {
    const struct {
        const char* what;
        int64_t sizeChange;
    } cases[] = {{"cut in the attachment", -static_cast<int64_t>(FileImage::kHeldSize / 2)},
                 {"grown", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Multipart("x", BigBase64());
        TempFile file(bytes);
        CQuorlenDoc document;
        ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
        ASSERT_FALSE(document.FileChanged());
        std::filesystem::resize_file(file.Path(),
                                     static_cast<uintmax_t>(int64_t(bytes.size()) + c.sizeChange));

        quorlen::test::TempDir folder;
        AttachmentExtractor extractor(folder.Path().string(), document.fileIdentity);
        extractor.SetSourceCheck([&document] { return document.FileChanged(); });
        CKV_Encode* codec = document.message.AttachmentCodec();
        ASSERT_NE(codec, nullptr);
        const AttachmentExtractor::Outcome outcome = extractor.Extract(*codec, 0);
        EXPECT_NE(outcome.failure.find("changed"), std::string::npos) << outcome.failure;
        EXPECT_TRUE(outcome.removed);
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
        EXPECT_TRUE(document.FileChanged());
        EXPECT_TRUE(document.FileBytes().empty());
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
