// The JSON form: one object per message per line, parsed back here with the same library.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_dump.h"
#include "tests/support/temp_files.h"

namespace {

using nlohmann::json;

// Each test calls RunDump with --json, checks the exit status, and hands the captured output to
// Lines, which turns it into parsed objects to compare field by field. The first test pins the
// whole shape of one example message, the second builds its own message to check sizes and
// digests, and the third mixes readable and unreadable inputs. They share no state but this path
// prefix, which leads from the test data folder to the example messages.
const std::string kExamples = std::string(QUORLEN_TEST_DATA) + "/../../examples/";

// Parses each line on its own, so an object spread over several lines, or a blank line, makes
// json::parse throw and the test fail. The newline ending the output adds no extra element.
std::vector<json> Lines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

TEST(DumpJson, WelcomeMessageInOneLine) {
    const std::string file = kExamples + "welcome.eml";
    quorlen::test::DumpResult result = quorlen::test::RunDump({"--json", file});
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(result.out.back(), '\n');
    const std::vector<json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u);
    const json& message = lines[0];

    EXPECT_EQ(message["file"], file);
    EXPECT_EQ(message["info"]["charsetInfo"],
              json({{"name", "cp1252"}, {"codePage", 1252}, {"gdiCharset", 0}}));
    EXPECT_EQ(message["info"]["selectedCodec"], 1);
    EXPECT_EQ(message["info"]["attachmentCount"], 2);

    // Every field in the order of the message, raw and decoded, each in its own charset.
    ASSERT_EQ(message["headers"].size(), 8u);
    EXPECT_EQ(message["headers"][2],
              json({{"name", "From"},
                    {"type", 5},
                    {"raw", "=?ISO-8859-1?Q?Ren=E9e_Dupr=E9?= <renee@quorlen.example>"},
                    {"decoded", "Renée Dupré <renee@quorlen.example>"},
                    // Where the line and its field lie in the file.
                    {"offset", 80},
                    {"length", 64},
                    {"field_offset", 80},
                    {"field_length", 64}}));
    EXPECT_EQ(message["headers"][4]["decoded"], "Welcome to Quorlen ✉");

    // Each field whole: its name without the colon, its value unfolded and decoded.
    ASSERT_EQ(message["fields"].size(), 8u);
    EXPECT_EQ(message["fields"][2],
              json({{"name", "From"}, {"value", "Renée Dupré <renee@quorlen.example>"}}));
    EXPECT_EQ(message["fields"][7],
              json({{"name", "Content-Type"},
                    {"value", "multipart/mixed; boundary=\"==outer-boundary-7f3a==\""}}));

    // The tree is the one --tree prints.
    const json& root = message["tree"].at(0);
    EXPECT_EQ(root["text"], "Message attributes");
    EXPECT_EQ(root["expanded"], true);
    EXPECT_EQ(root["children"][0]["text"], "Message headers");
    EXPECT_EQ(root["children"][0]["expanded"], false);
    EXPECT_EQ(root["children"][0]["children"][0]["text"], "Content-Type:");

    ASSERT_EQ(message["attachments"].size(), 2u);
    EXPECT_EQ(message["attachments"][0],
              json({{"index", 0},
                    {"name", "notes.txt"},
                    {"type", "text/plain"},
                    {"result", 0},
                    {"size", 118},
                    {"sha256", "8e7376fc608ad2fe7df1e254177b939a3d76c1a6855cca997c212242d83d4bc6"},
                    // The part from its header fields to the end of its content.
                    {"offset", 1216},
                    {"length", 302}}));
    EXPECT_EQ(message["attachments"][1]["sha256"],
              "02eb0910220f7ecdfd46e3b08c249ffe3e0ff4fc716853ff557011543c099bc0");

    EXPECT_EQ(message["text"].get<std::string>().rfind("Welcome to Quorlen!\r\n", 0), 0u);
    EXPECT_EQ(message["html"].get<std::string>().rfind("<html><body>", 0), 0u);
    EXPECT_EQ(message["status"], json::array());
}

// A folded field is one entry, whatever the tree makes of its lines.
TEST(DumpJson, FieldsAreWholeAndInMessageOrder) {
    const quorlen::test::TempFile file(
        "Subject: =?utf-8?Q?Do_you_under?=\r\n =?utf-8?Q?stand?=\r\n"
        "Received: one\r\nReceived: two\r\n\tthree\r\n\r\nbody\r\n");
    const quorlen::test::DumpResult result =
        quorlen::test::RunDump({"--json", file.Path().string()});
    ASSERT_EQ(result.exitStatus, 0);
    const std::vector<json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["fields"], json::parse(R"([{"name":"Subject","value":"Do you understand"},
        {"name":"Received","value":"one"},{"name":"Received","value":"two\tthree"}])"));
}

// Attachment digests over lengths around the 64-byte block and its 56-byte padding limit, and
// an empty one, against the published SHA-256 values.
TEST(DumpJson, AttachmentDigestsAreSha256OfTheDecodedBytes) {
    quorlen::test::TempDir dir;
    struct Case {
        std::string body;  // base64 of the attachment
        // Length after decoding: "YWJj" is four characters of base64 but 3 bytes, "abc".
        uint64_t size;
        const char* sha256;
    };
    const std::vector<Case> cases = {
        {"", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"YWJj", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 56 bytes
        {"YWJjZGJjZGVjZGVmZGVmZ2VmZ2hmZ2hpZ2hpamhpamtpamtsamtsbWtsbW5sbW5vbW5vcG5vcHE=", 56,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    // The leading text part becomes the body and not an attachment, which keeps attachment i in
    // step with cases[i].
    std::string bytes =
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        // The line break before the next boundary belongs to the boundary, so the empty case
        // really has zero bytes.
        bytes += "--b\r\nContent-Type: application/octet-stream; name=\"a" + std::to_string(i) +
                 "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + cases[i].body + "\r\n";
    }
    bytes += "--b--\r\n";
    const std::string path = (dir.Path() / "digests.eml").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool opens it. Binary mode keeps the CRLFs as written.
    std::ofstream(path, std::ios::binary) << bytes;

    quorlen::test::DumpResult result = quorlen::test::RunDump({"--json", path});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // Copied, because the vector that Lines returns is gone after this statement.
    const json message = Lines(result.out).at(0);
    ASSERT_EQ(message["attachments"].size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(message["attachments"][i]["size"], cases[i].size);
        EXPECT_EQ(message["attachments"][i]["sha256"], cases[i].sha256);
    }
    EXPECT_EQ(message["html"], nullptr);  // no HTML body
}

// Several files give one line each, in order, and a file that cannot be read gives none.
TEST(DumpJson, OneLinePerMessageAndNoneForAFileThatCannotBeRead) {
    // The unreadable file stands in the middle to show that the run goes on to "-", standard
    // input, yet still exits with 1.
    quorlen::test::DumpResult result = quorlen::test::RunDump(
        {"--json", kExamples + "uuencoded.eml", "/no/such.eml", "-"},
        quorlen::test::StandardInput::FromFile(kExamples + "cyrillic-koi8r.eml"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "quorlen-dump: /no/such.eml: No such file or directory\n");
    const std::vector<json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["info"]["selectedCodec"], 0);
    EXPECT_EQ(lines[0]["attachments"].size(), 1u);
    EXPECT_EQ(lines[1]["file"], "-");
    EXPECT_EQ(lines[1]["text"].get<std::string>().rfind("Здравствуйте!", 0), 0u);
}

}  // namespace

namespace {

// A file whose lines name no header field opens, and says it may be no message: in the JSON
// status, and on standard error for the text forms; a message, however odd, says nothing of it.
TEST(DumpNoHeaderFields, OpensWithANoteOnStderrAndInJson) {
    const std::string note = "no header fields: this may not be a message";
    struct Case {
        const char* name;
        std::string bytes;
        bool noted;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"program",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         true},
        {"text", "hello world\r\nno colon here\r\n", true},
        {"one field", "Subject: hi\r\n\r\nbody\r\n", false},
        {"custom field only", "X-Thing: 1\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quorlen::test::TempFile file(c.bytes);
        quorlen::test::DumpResult text = quorlen::test::RunDump({"--text", file.Path().string()});
        EXPECT_EQ(text.exitStatus, 0);
        EXPECT_EQ(text.err.find(note) != std::string::npos, c.noted) << text.err;
        quorlen::test::DumpResult line = quorlen::test::RunDump({"--json", file.Path().string()});
        ASSERT_EQ(line.exitStatus, 0);
        const json status = Lines(line.out).at(0).at("status");
        EXPECT_EQ(std::find(status.begin(), status.end(), note) != status.end(), c.noted);
    }
}

}  // namespace
