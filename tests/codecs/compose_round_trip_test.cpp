// Composed messages read back as they were meant: each row composes a message with the library,
// loads it back with the library and compares bodies, names and attachment bytes; Python's email
// package reads the same file and must find the same.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/compose_test_support.h"
#include "codecs/mime_encode.h"
#include "codecs/uu_encode.h"
#include "foundation/char_tables.h"
#include "foundation/utf8.h"
#include "message/message.h"
#include "platform/crt.h"
#include "tests/support/case_printer.h"
#include "tests/support/data_sources.h"

namespace {

using quorlen::test::PrintTo;

using namespace composetest;
using quorlen::test::LimitedDestination;

struct File {
    std::string name;  // as the reader should give it, decoded, in the row's name charset
    std::string bytes;
};

struct Expected {
    std::string text;
    std::string html;         // empty: no HTML body
    std::string textCharset;  // empty: not checked
    std::string nameCharset = "us-ascii";
    std::vector<File> files;
};

// Names are composed here in ISO-8859-1; the library gives decoded names back in UTF-8.
std::string AsShown(const std::string& name) {
    if (quorlen::IsValidUtf8(name)) {
        return name;
    }
    std::u16string wide(name.begin(), name.end());
    for (char16_t& c : wide) {
        c = static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return quorlen::ToUtf8(wide);
}

struct Composed {
    std::string message;
    Expected expected;
};

// Appends attachments from files of their own (so they may hold NUL bytes) and writes the
// whole message: the given header lines, the composed ones, a blank line and the body.
class Composer {
  public:
    Composer() : codec_(FixedCodec()) {}

    CKV_MimeEncode& codec() { return *codec_; }

    void Attach(const std::string& name, const std::string& bytes,
                std::initializer_list<const char*> parameters) {
        files_.push_back(std::make_unique<SourceFile>(bytes));
        const auto list = Parameters(parameters);
        auto source = files_.back()->Source();
        ASSERT_EQ(codec_->AppendAttachment(source.get(), name.c_str(), list.get(), 0), 0);
    }

    void AttachHtml(const std::string& html) { ASSERT_EQ(codec_->AttachHtmlBody(html.c_str()), 0); }

    // The charset the message text is given in.
    void SetBodyCharset(std::string_view charset) {
        charset.copy(codec_->bodyCharset, sizeof codec_->bodyCharset - 1);
    }

    std::string Whole(std::string_view text, std::string_view headerLines = kHeaderLines) {
        int32_t result = -2;
        std::string message = std::string(headerLines) + EncodeWhole(*codec_, text, &result);
        EXPECT_EQ(result, 0);
        return message;
    }

    static constexpr std::string_view kHeaderLines = "From: a@example.com\r\nSubject: composed\r\n";

  private:
    std::unique_ptr<CKV_MimeEncode> codec_;
    std::vector<std::unique_ptr<SourceFile>> files_;
};

// Bytes of every value but NUL, in lines of 70, so every writer may carry them unchanged.
std::string Lines(std::size_t size, unsigned seed) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) {
        bytes += i % 72 == 70   ? '\r'
                 : i % 72 == 71 ? '\n'
                                : static_cast<char>(1 + (i * seed) % 255);
    }
    return bytes;
}

std::string AsciiLines(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) {
        bytes += i % 72 == 70 ? '\r' : i % 72 == 71 ? '\n' : static_cast<char>('!' + i % 90);
    }
    return bytes;
}

const std::string kText = "Hello,\r\nthe files are attached.\r\n";

Composed BEncodedNamesHoldingASlash() {
    // Both names' base64 text holds a slash; a path before the name goes first.
    Composer c;
    c.Attach("C:\\in\\\xFF.txt", "abc", {"1", "text/plain"});
    c.Attach("out/\xFF.bin", "\x01\x02\x03", {"4"});
    EXPECT_EQ(c.codec().EncodeAttachmentName(0, 0, "ISO-8859-1"), 0);
    EXPECT_EQ(c.codec().EncodeAttachmentName(1, 0, "ISO-8859-1"), 0);
    return {c.Whole(kText),
            {kText, "", "", "iso-8859-1", {{"\xFF.txt", "abc"}, {"\xFF.bin", "\x01\x02\x03"}}}};
}

Composed LongNamesInSeveralWords() {
    // Names too long for one encoded word, in the writers with the shortest and a long cap.
    Composer c;
    const std::string name = "r\xE9sum\xE9 " + std::string(60, 'x') + " final.txt";
    c.Attach(name, "q\r\n", {"2", "text/plain"});
    c.Attach(name, "b", {"1"});
    EXPECT_EQ(c.codec().EncodeAttachmentName(0, 1, "ISO-8859-1"), 0);
    EXPECT_EQ(c.codec().EncodeAttachmentName(1, 0, "ISO-8859-1"), 0);
    return {c.Whole(kText), {kText, "", "", "iso-8859-1", {{name, "q\r\n"}, {name, "b"}}}};
}

Composed LongQuotedPrintableType() {
    // Over the quoted-printable writer's 98 characters: the type line is folded, and the part
    // keeps its transfer encoding.
    Composer c;
    const std::string type = "text/x-" + std::string(70, 'q');
    c.Attach("long.txt", "line one\r\nline = two\r\n", {"2", type.c_str()});
    return {c.Whole(kText),
            {kText, "", "", "us-ascii", {{"long.txt", "line one\r\nline = two\r\n"}}}};
}

Composed LongBase64Type() {
    // Over the base64 writer's 518 characters.
    Composer c;
    const std::string type = "application/x-" + std::string(520, 'b');
    c.Attach("long.bin", "\xFF\xFE", {"1", type.c_str()});
    return {c.Whole(kText), {kText, "", "", "us-ascii", {{"long.bin", "\xFF\xFE"}}}};
}

Composed TextAttachmentsWithNamesAndCharsets() {
    // Text sent 7bit, quoted-printable and 8bit are files, not bodies, each with its charset.
    Composer c;
    c.SetBodyCharset("ISO-8859-1");
    c.Attach("a.txt", "plain\r\n", {"0", "text/plain"});
    c.Attach("b.txt", "caf\xC3\xA9\r\n", {"2", "text/plain", "UTF-8"});
    c.Attach("c.txt", "caf\xE9\r\n", {"3", "text/plain", "ISO-8859-1"});
    const std::string text =
        "Gr\xFC\xDF"
        "e\r\n";
    return {c.Whole(text),
            {text,
             "",
             "ISO-8859-1",
             "us-ascii",
             {{"a.txt", "plain\r\n"}, {"b.txt", "caf\xC3\xA9\r\n"}, {"c.txt", "caf\xE9\r\n"}}}};
}

// The header lines of a loaded message as they stand after composing: name, value, line end.
std::string FieldLines(const CKV_Msg& message) {
    std::string lines;
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        const std::string_view name = field->name.get();
        for (std::size_t k = 0; k < field->LineCount(); ++k) {
            lines += name;
            lines += name.ends_with(' ') ? "" : " ";
            lines += field->ValueAt(k);
            lines += "\r\n";
        }
    }
    return lines;
}

Composed RecomposedAfterALongTextPart() {
    // A quoted-printable part holds no blank line: the header of the part after it lies more
    // than 10 000 bytes before that part's body. Composing the loaded message again must keep
    // that header, and the message's own MIME-Version and Content-Type give way to the new ones.
    Composer first;
    const std::string longText = AsciiLines(12000);
    const std::string after = Lines(3000, 7);
    first.Attach("long.txt", longText, {"2", "text/plain"});
    first.Attach("after.bin", after, {"1", "application/octet-stream"});
    SourceFile file(first.Whole("original text"));
    CKV_Msg message;
    auto source = file.Source();
    EXPECT_EQ(message.LoadMessage(source.get()), 0);
    auto* codec = dynamic_cast<CKV_MimeEncode*>(message.codecs[1].get());
    EXPECT_NE(codec, nullptr);
    if (codec == nullptr) {
        return {};
    }
    EXPECT_EQ(codec->AttachmentCount(), 2);
    auto text = quorlen::test::OwnedTextSource("forwarded\r\n");
    LimitedDestination body;
    EXPECT_EQ(codec->EncodeMessage(text.get(), &body, 0), 0);
    const std::string whole = FieldLines(message) + GlobalHeaderBlock(*codec) + "\r\n" + body.bytes;
    return {whole,
            {"forwarded\r\n", "", "", "us-ascii", {{"long.txt", longText}, {"after.bin", after}}}};
}

Composed BytesNoReaderTakesAsText() {
    // A NUL byte and a line of 1200 bytes: such parts go out in base64 whatever was chosen.
    Composer c;
    const std::string nul("ab\0cd\0", 6);
    const std::string longLine = std::string(1200, 'l') + "\r\n";
    c.Attach("nul.bin", nul, {"4"});
    c.Attach("nul.txt", nul, {"0", "text/plain"});
    c.Attach("long.txt", longLine, {"3"});
    c.Attach("after.txt", "after\r\n", {"0"});
    return {
        c.Whole(kText),
        {kText,
         "",
         "",
         "us-ascii",
         {{"nul.bin", nul}, {"nul.txt", nul}, {"long.txt", longLine}, {"after.txt", "after\r\n"}}}};
}

Composed BlanksAtTheEndOfTheText() {
    Composer c;
    c.Attach("a.bin", "a", {"1"});
    c.AttachHtml("<p>end</p> ");
    const std::string text = "A blank ends this line \r\nand a tab the text\t";
    return {c.Whole(text), {text, "<p>end</p> ", "", "us-ascii", {{"a.bin", "a"}}}};
}

Composed CharsetWithASpace() {
    // The encoder refuses the charset, so the name stays as it was given.
    Composer c;
    c.Attach("plain.txt", "p", {"1"});
    EXPECT_EQ(c.codec().EncodeAttachmentName(0, 1, "ISO 8859-1"), 1);
    return {c.Whole(kText), {kText, "", "", "us-ascii", {{"plain.txt", "p"}}}};
}

Composed TextHtmlAndTwoBinaryAttachments() {
    Composer c;
    const std::string photo = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + Lines(5000, 13);
    const std::string archive = "PK\x03\x04" + Lines(2000, 29);
    c.Attach("photo.jpg", photo, {"1", "image/jpeg"});
    c.Attach("archive.zip", archive, {"4", "application/zip"});
    const std::string html = "<html>\r\n<p style=\"a:b\">caf\xE9 = 100%</p>\r\n</html>\r\n";
    c.AttachHtml(html);
    const std::string text =
        "Dear reader,\r\n\r\n\ttabbed = " + std::string(150, 'w') + "\r\n.\r\nend";
    return {c.Whole(text),
            {text, html, "", "us-ascii", {{"photo.jpg", photo}, {"archive.zip", archive}}}};
}

Composed UuencodedDataHoldingBegin() {
    // The bytes 8A 59 E9 B8 are encoded as "BEGIN" and grave accents.
    const std::string bytes = std::string("\x8A\x59\xE9\xB8\0\0", 6) + "tail";
    SourceFile file(bytes);
    CKV_UUEncode codec;
    auto source = file.Source();
    EXPECT_EQ(codec.AppendAttachment(source.get(), "data.bin", nullptr, 0), 0);
    auto text = quorlen::test::OwnedTextSource("Subject: file\r\n\r\nSee the file.");
    LimitedDestination destination;
    EXPECT_EQ(codec.EncodeMessage(text.get(), &destination, 0), 0);
    EXPECT_NE(destination.bytes.find("BEGIN"), std::string::npos) << destination.bytes;
    return {destination.bytes,
            {"See the file.\r\n\r\n", "", "", "us-ascii", {{"data.bin", bytes}}}};
}

struct Row {
    const char* label;
    Composed (*compose)();
    bool mime = true;  // Python's email reads MIME parts only
};

const Row kRows[] = {
    {"BEncodedNamesHoldingASlash", BEncodedNamesHoldingASlash},
    {"LongNamesInSeveralWords", LongNamesInSeveralWords},
    {"LongQuotedPrintableType", LongQuotedPrintableType},
    {"LongBase64Type", LongBase64Type},
    {"TextAttachmentsWithNamesAndCharsets", TextAttachmentsWithNamesAndCharsets},
    {"RecomposedAfterALongTextPart", RecomposedAfterALongTextPart},
    {"BytesNoReaderTakesAsText", BytesNoReaderTakesAsText},
    {"BlanksAtTheEndOfTheText", BlanksAtTheEndOfTheText},
    {"CharsetWithASpace", CharsetWithASpace},
    {"TextHtmlAndTwoBinaryAttachments", TextHtmlAndTwoBinaryAttachments},
    {"UuencodedDataHoldingBegin", UuencodedDataHoldingBegin, false},
};

// Each row is composed once; both readers read the same file.
struct Stored {
    Composed composed;
    std::filesystem::path message;
    std::filesystem::path expectations;
};

std::string Hex(std::string_view bytes) {
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += quorlen::kUpperHexDigits[byte >> 4];
        hex += quorlen::kUpperHexDigits[byte & 15];
    }
    return hex;
}

std::string HexOrNull(std::string_view bytes, bool present) {
    return present ? "\"" + Hex(bytes) + "\"" : "null";
}

std::string ExpectationsJson(const Expected& expected) {
    std::string json =
        "{\"text\": \"" + Hex(expected.text) +
        "\", \"html\": " + HexOrNull(expected.html, !expected.html.empty()) +
        ", \"text_charset\": " +
        (expected.textCharset.empty() ? "null" : "\"" + expected.textCharset + "\"") +
        ", \"name_charset\": \"" + expected.nameCharset + "\", \"files\": [";
    for (std::size_t i = 0; i < expected.files.size(); ++i) {
        json += i == 0 ? "" : ", ";
        json += "{\"name\": \"" + Hex(expected.files[i].name) + "\", \"bytes\": \"" +
                Hex(expected.files[i].bytes) + "\"}";
    }
    return json + "]}\n";
}

const Stored& StoredRow(const Row& row) {
    static quorlen::test::TempDir directory;
    static std::map<std::string, Stored> stored;
    auto [entry, isNew] = stored.try_emplace(row.label);
    if (isNew) {
        entry->second.composed = row.compose();
        entry->second.message =
            directory.Write(std::string(row.label) + ".eml", entry->second.composed.message);
        entry->second.expectations = directory.Write(
            std::string(row.label) + ".json", ExpectationsJson(entry->second.composed.expected));
    }
    return entry->second;
}

class ComposedMessage : public testing::TestWithParam<Row> {};

TEST_P(ComposedMessage, ReadsBackAsMeant) {
    const Row& row = GetParam();
    const Composed& composed = StoredRow(row).composed;
    const Loaded loaded = LoadBack(composed.message);
    ASSERT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.text, composed.expected.text);
    if (row.mime) {
        EXPECT_EQ(loaded.html, composed.expected.html);  // a uuencoded message has no HTML body
    }
    if (!composed.expected.textCharset.empty()) {
        EXPECT_EQ(
            platform::StrICmp(loaded.textCharset.c_str(), composed.expected.textCharset.c_str()), 0)
            << loaded.textCharset;
    }
    ASSERT_EQ(loaded.files.size(), composed.expected.files.size());
    for (std::size_t i = 0; i < loaded.files.size(); ++i) {
        EXPECT_EQ(loaded.files[i].name, AsShown(composed.expected.files[i].name)) << i;
        EXPECT_EQ(loaded.files[i].bytes, composed.expected.files[i].bytes) << loaded.files[i].name;
    }
}

TEST_P(ComposedMessage, PythonEmailReadsTheSame) {
    const Row& row = GetParam();
    if (!row.mime) {
        GTEST_SKIP() << "Python's email reads no uuencoded blocks in a body";
    }
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const Stored& stored = StoredRow(row);
    const std::filesystem::path script =
        std::filesystem::path(QUORLEN_TEST_DATA).parent_path() / "codecs" / "read_composed.py";
    const std::string command = "python3 '" + script.string() + "' '" + stored.message.string() +
                                "' '" + stored.expectations.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> chunk;
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) {
        output.append(chunk.data(), n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Compose, ComposedMessage, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
