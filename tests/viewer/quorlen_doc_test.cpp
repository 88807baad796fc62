// The document: raw text in chunks, the message load, and what a failed open reports.
#include "viewer/quorlen_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datasource/file_data_source.h"
#include "foundation/result_codes.h"
#include "viewer_test_support.h"

namespace {

using viewer_test::StatusRecorder;
using viewer_test::TempFile;
using viewer_test::Widen;

// Hands out a fixed byte string, recording the size of every request.
class ScriptedReader : public ByteReader {
  public:
    explicit ScriptedReader(std::string bytes) : bytes_(std::move(bytes)) {}
    uint32_t Read(void* buffer, uint32_t count) override {
        requests.push_back(count);
        // Clamped to what is left, so the last read comes up short and every later one answers 0,
        // which is how the end of the data shows.
        size_t take = std::min<size_t>(count, bytes_.size() - offset_);
        std::memcpy(buffer, bytes_.data() + offset_, take);
        offset_ += take;
        return static_cast<uint32_t>(take);
    }
    // Holds the counts asked for, noted before clamping, so a short read still appears here with
    // its full request size.
    std::vector<uint32_t> requests;

  private:
    std::string bytes_;
    // Never passes bytes_.size(), as each read advances it by the clamped amount; the unsigned
    // subtraction in Read therefore cannot wrap.
    size_t offset_ = 0;
};

// Cycles through a to z. Since 2046 is not a multiple of 26, the second chunk starts at 's' (2046
// % 26 = 18), so a lost, repeated or swapped chunk changes the text.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    return bytes;
}

TEST(DocumentSerialize, ReadsInChunksOf2046Bytes) {
    struct Case {
        size_t size;
        std::vector<uint32_t> requests;
    };
    // Reading ends at a read of 0 bytes, not at a short one, which is why each case has one
    // request more than its data fills: 5000 bytes arrive as 2046, 2046 and 908, and the fourth
    // request gets nothing.
    const Case cases[] = {
        {0, {2046}},
        {2046, {2046, 2046}},
        {2047, {2046, 2046, 2046}},
        {5000, {2046, 2046, 2046, 2046}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string bytes = Pattern(c.size);
        ScriptedReader reader(bytes);
        CQuorlenDoc document;
        document.Serialize(reader);
        EXPECT_EQ(reader.requests, c.requests);
        EXPECT_EQ(document.RawText(), Widen(bytes));
    }
}

TEST(DocumentSerialize, NulByteEndsOnlyTheTextOfItsChunk) {
    std::string bytes = Pattern(5000);
    // Bytes 0 to 9 of the first chunk survive and 10 to 2045 are dropped; the text resumes at
    // 2046, where the second chunk starts.
    bytes[10] = '\0';
    ScriptedReader reader(bytes);
    CQuorlenDoc document;
    document.Serialize(reader);
    EXPECT_EQ(document.RawText(), Widen(bytes.substr(0, 10)) + Widen(bytes.substr(2046)));
}

TEST(DocumentSerialize, ConvertsWithTheAnsiCodePage) {
    // Under en_US.UTF-8 the ANSI code page is 1252: 0x80 is the euro sign, 0xE9 e acute.
    ScriptedReader reader(std::string("caf\xE9 \x80", 6));
    CQuorlenDoc document;
    document.Serialize(reader);
    EXPECT_EQ(document.RawText(), u"caf\u00e9 \u20ac");
}

TEST(DocumentSerialize, AppendsToTheRawText) {
    CQuorlenDoc document;
    // RawText() hands out a reference that can be assigned through, and Serialize adds to whatever
    // it holds.
    document.RawText() = u"kept ";
    ScriptedReader reader("added");
    document.Serialize(reader);
    EXPECT_EQ(document.RawText(), u"kept added");
}

TEST(DocumentNew, HasNoFieldsNoBodiesAndNoRawText) {
    CQuorlenDoc document;
    EXPECT_TRUE(document.OnNewDocument());
    EXPECT_EQ(document.message.CountFields(kFieldAll), 0);
    // The two bodies differ when there is nothing to show: the text body is an empty string, the
    // HTML body a null pointer that must be checked before use.
    ASSERT_NE(document.message.textBody, nullptr);
    EXPECT_STREQ(document.message.textBody.get(), "");
    EXPECT_EQ(document.message.htmlBody, nullptr);
    EXPECT_TRUE(document.RawText().empty());
}

TEST(DocumentOpen, ReadsRawTextAndLoadsTheMessage) {
    const std::string bytes = "Subject: Hello\r\nX-Id: 7\r\n\r\nBody line\r\n";
    TempFile file(bytes);
    CQuorlenDoc document;
    StatusRecorder status;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), &status));
    EXPECT_TRUE(status.texts.empty());
    EXPECT_EQ(document.RawText(), Widen(bytes));
    // Field type 6 selects the Subject here, and index 0 its first occurrence.
    EXPECT_STREQ(document.message.FindFieldValue(6, 0), "Hello");
    EXPECT_STREQ(document.message.textBody.get(), "Body line\r\n");
}

TEST(DocumentOpen, RawTextIsWidenedWhenFirstAskedFor) {
    const std::string bytes = "Subject: Later\r\n\r\ncaf\xE9\r\n";
    TempFile file(bytes);
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    // Opening leaves the wide text unmade, so this accessor answers null; the size bound is known
    // already from the file's byte count.
    EXPECT_EQ(document.WidenedRawText(), nullptr);
    EXPECT_EQ(document.RawTextSizeBound(), bytes.size());
    const std::u16string& raw = document.RawText();
    EXPECT_EQ(raw, u"Subject: Later\r\n\r\ncaf\u00e9\r\n");
    // Comparing addresses shows that RawText() keeps the string it made and that both accessors
    // give that same object.
    EXPECT_EQ(document.WidenedRawText(), &raw);
    // A second open starts from the new file's bytes.
    TempFile other("Subject: Other\r\n\r\n");
    // Reopening must drop the wide text kept from the first file, or RawText() would still answer
    // "Later".
    ASSERT_TRUE(document.OnOpenDocument(other.WidePath().c_str(), nullptr));
    EXPECT_EQ(document.RawText(), u"Subject: Other\r\n\r\n");
}

TEST(DocumentOpen, EmptyFileOpensWithNothingInIt) {
    TempFile file("");
    CQuorlenDoc document;
    StatusRecorder status;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), &status));
    EXPECT_TRUE(document.RawText().empty());
    EXPECT_EQ(document.message.CountFields(kFieldAll), 0);
    EXPECT_STREQ(document.message.textBody.get(), "");
}

TEST(DocumentOpen, FileThatCannotBeReadFailsWithTheTextOfCode74) {
    const char16_t* paths[] = {
        u"/nonexistent/quorlen/none.eml",
        u"/",  // a folder opens but cannot be read
        nullptr,
    };
    for (const char16_t* path : paths) {
        SCOPED_TRACE(path == nullptr ? "null" : "path");
        CQuorlenDoc document;
        StatusRecorder status;
        EXPECT_FALSE(document.OnOpenDocument(path, &status));
        // Each failure reports exactly one text; the ASSERT guards the index into texts below.
        ASSERT_EQ(status.texts.size(), 1u);
        EXPECT_EQ(status.texts[0], u"Can't open message data source.");
    }
}

TEST(DocumentOpen, LargePlainBodyOpensWhole) {
    // A plain body beyond the size of an empty body buffer is read whole.
    std::string bytes = "Subject: big\r\n\r\n";
    // 98 letters and CR LF make lines of 100 bytes. After the 16 header bytes, 1400 of them take
    // the file to 140016 bytes, so substr(16) below is the whole body.
    std::string line(98, 'x');
    line += "\r\n";
    while (bytes.size() < 140000) {
        bytes += line;
    }
    TempFile file(bytes);
    CQuorlenDoc document;
    StatusRecorder status;
    EXPECT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), &status));
    EXPECT_TRUE(status.texts.empty());
    EXPECT_EQ(std::string(document.message.textBody.get()), bytes.substr(16));
}

TEST(DocumentOpen, LfOnlyFileLoadsAsIfItsLinesEndedInCrLf) {
    const std::string bytes = "Subject: LF only\nX-A: 1\n\nfirst\nsecond\n";
    TempFile file(bytes);
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    // Only the loaded message sees CR LF line ends; the raw text stays as stored, so the two views
    // of such a file differ.
    EXPECT_EQ(document.RawText(), Widen(bytes));  // the file's own bytes
    EXPECT_EQ(document.message.CountFields(kFieldAll), 2);
    EXPECT_STREQ(document.message.FindFieldValue(6, 0), "LF only");
    // Names are looked up with their colon and space, as they stand in the header line.
    EXPECT_STREQ(document.message.FindValueByName("X-A: ", 0), "1");
    EXPECT_STREQ(document.message.textBody.get(), "first\r\nsecond\r\n");
}

TEST(DocumentOpen, LfOnlyFileKeepsTheLineEndsOfAUtf16Body) {
    // A CR put before the stored LF would pair with the NUL after it into another character.
    using namespace std::string_literals;
    // The s suffix keeps the whole literal; without it the string would stop at the NUL after the
    // H.
    const std::string bytes =
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"1\"\n\n--1\n"
        "Content-Transfer-Encoding: binary\nContent-Type: text/plain; charset=utf-16le\n\n"
        "H\0i\0\n\0!\0\n--1--\n"s;
    TempFile file(bytes);
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    uint32_t length = 0;
    // A first call without a buffer fails but sets length to the size needed, which the second
    // call then passes in.
    ASSERT_EQ(document.message.GetTextBodyWide(0, nullptr, &length), quorlen::kBufferTooShort);
    std::u16string text(length, u'\0');
    ASSERT_EQ(document.message.GetTextBodyWide(length, text.data(), &length), quorlen::kSuccess);
    // Going through c_str() cuts the text at its first NUL, so a terminator counted in length does
    // not upset the comparison.
    EXPECT_EQ(std::u16string(text.c_str()), u"Hi\n!");
}

TEST(DocumentOpen, LfOnlyRuleSpansChunkSeams) {
    // The only CR LF of the file straddles the first two chunks: the file is loaded as it is,
    // its bare LFs ending header lines, and the split CR LF stays one line end.
    std::string bytes = "Subject: a\nX-B: b\n";
    bytes += "X-Pad: " + std::string(2045 - bytes.size() - 7, 'p') + "\r";
    ASSERT_EQ(bytes.size(), 2046u);
    bytes += "\n\r\nbody\r\n";
    TempFile file(bytes);
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    EXPECT_EQ(document.message.CountFields(6), 1);
    EXPECT_STREQ(document.message.FindValueByName("X-B: ", 0), "b");
    EXPECT_EQ(std::string(document.message.FindValueByName("X-Pad: ", 0)),
              std::string(2045 - 18 - 7, 'p'));
    EXPECT_STREQ(document.message.textBody.get(), "body\r\n");
}

TEST(DocumentOpen, FileWithAnyCrLfIsLoadedAsItIs) {
    const std::string bytes = "Subject: mixed\r\nX-A: 1\nX-B: 2\r\n\r\nbody\r\n";
    TempFile file(bytes);
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    EXPECT_EQ(document.RawText(), Widen(bytes));
    EXPECT_EQ(document.message.CountFields(kFieldAll), 3);
    EXPECT_STREQ(document.message.FindValueByName("X-A: ", 0), "1");
    EXPECT_STREQ(document.message.FindValueByName("X-B: ", 0), "2");
}

// The stored lines of a header list as "type name value" lines, in list order.
std::vector<std::string> RecordLines(const CKV_Msg& message) {
    std::vector<std::string> lines;
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        for (std::size_t k = 0; k < field->LineCount(); ++k) {
            lines.push_back(std::to_string(field->type) + " " + field->name.get() + "|" +
                            field->ValueAt(k));
        }
    }
    return lines;
}

// A library user loading an LF-only file reads the records the document reads.
TEST(DocumentOpen, LibraryReadsAnLfOnlyFileAsTheDocumentDoes) {
    const std::string bytes =
        "From: a@example.com\nSubject: s\nX-A: 1\n folded\nTo: t\n\nbody\nline two\n";
    TempFile file(bytes);
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    CKV_Msg message;
    CKV_FileDataSource source(file.WidePath().c_str(), 4096);
    ASSERT_EQ(message.LoadMessage(&source), quorlen::kSuccess);
    const std::vector<std::string> expected = {"5 From:|a@example.com", "6 Subject:|s",
                                               "21 X-A: |1", "21 X-A: | folded", "2 To:|t"};
    EXPECT_EQ(RecordLines(document.message), expected);
    EXPECT_EQ(RecordLines(message), expected);
    // The body keeps the file's own line ends; the document reads its widened copy.
    EXPECT_STREQ(message.textBody.get(), "body\nline two\n");
    EXPECT_STREQ(document.message.textBody.get(), "body\r\nline two\r\n");
}

TEST(DocumentOpen, RawTextKeepsTheNulRuleOfTheChunks) {
    std::string bytes = "Subject: nul\r\n\r\n" + Pattern(5000);
    bytes[10] = '\0';
    TempFile file(bytes);
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    // Offsets count from the start of the file, header included: the text is "Subject: n", then
    // everything from byte 2046 on, as when Serialize reads the chunks directly.
    EXPECT_EQ(document.RawText(), Widen(bytes.substr(0, 10)) + Widen(bytes.substr(2046)));
}

}  // namespace
