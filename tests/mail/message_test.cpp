// quorlen::Message as another program uses it: opening from a path or bytes, the reasons of
// failures, whole header values of any length, bodies, and the attachments of the codec that holds
// them, saved under safe names.
#include "mail/message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/result_codes.h"
#include "support/temp_files.h"

namespace {

using quorlen::Message;
using quorlen::test::TempDir;

// The sample lies outside the test data, so the path climbs two directories from
// QUORLEN_TEST_DATA; moving either directory breaks the test that opens it.
const std::string kWelcome = std::string(QUORLEN_TEST_DATA) + "/../../examples/welcome.eml";

// A MIME message with a text body, an HTML alternative and two attachments, one nameless.
const char kMixed[] =
    "From: a@example.com\r\n"
    "Subject: =?UTF-8?Q?caf=C3=A9?=\r\n"
    " and more\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
    "\r\n"
    "--b\r\n"
    "Content-Type: text/plain; charset=iso-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "Gr=FC=DFe\r\n"
    "--b\r\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "aGVsbG8=\r\n"
    "--b\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "d29ybGQ=\r\n"
    "--b--\r\n";

TEST(MailMessage, OpensAFileAndGivesSubjectBodiesAndAttachments) {
    auto message = Message::Open(kWelcome);
    ASSERT_TRUE(message) << message.error().message();
    EXPECT_EQ(message->Header("Subject").value_or(""), "Welcome to Quorlen \u2709");
    EXPECT_EQ(message->Header("subject"), message->Header("SUBJECT"));  // names ignore case
    EXPECT_FALSE(message->Header("X-Not-There"));
    EXPECT_FALSE(message->Text().empty());
    EXPECT_FALSE(message->Html().empty());
    ASSERT_EQ(message->Attachments().size(), 2u);
    EXPECT_EQ(message->Attachments()[0].Name(), "notes.txt");
    EXPECT_EQ(message->Attachments()[1].Name(), "dot.png");
    EXPECT_EQ(message->Attachments()[1].Type(), "image/png");
    for (const quorlen::Attachment& attachment : message->Attachments()) {
        // Both calls can fail, so the results are checked before they are dereferenced. The size
        // has to equal the length of the decoded bytes, not of the encoded text in the message.
        auto bytes = attachment.Bytes();
        auto size = attachment.Size();
        ASSERT_TRUE(bytes && size);
        EXPECT_EQ(bytes->size(), *size);
        EXPECT_GT(*size, 0u);
    }
}

TEST(MailMessage, ReadsBytesInMemoryAsAFileOfThem) {
    auto message = Message::FromBytes(kMixed);
    ASSERT_TRUE(message) << message.error().message();
    // Unfolded, the encoded word decoded in UTF-8, the body read in its own charset.
    EXPECT_EQ(message->Header("Subject").value_or(""), "caf\u00e9 and more");
    // The same value as UTF-16: decoding and unfolding must not depend on which form the caller
    // asks for.
    EXPECT_EQ(message->WideHeader("Subject"), u"caf\u00e9 and more");
    // In ISO-8859-1 the bytes FC and DF are two letters that take two bytes each in UTF-8, so the
    // word is 2 + 2 + 2 + 1 = 7 bytes long. Comparing just those leaves open what line end
    // follows.
    EXPECT_EQ(message->Text().substr(0, 7), "Gr\u00fc\u00dfe");
    // The text part serves as the body and is not listed; the octet-stream part is, though it has
    // no name.
    ASSERT_EQ(message->Attachments().size(), 2u);
    EXPECT_EQ(*message->Attachments()[0].Bytes(), "hello");
    EXPECT_EQ(*message->Attachments()[1].Bytes(), "world");
    EXPECT_EQ(message->Attachments()[0].Type(), "application/pdf");
}

// Many stored messages end their lines in LF alone: they read as the same message with CR LF,
// from a file and from memory.
TEST(MailMessage, LfOnlyMessagesReadAsWithCrLf) {
    std::string lfOnly;
    // Each CR in kMixed belongs to a CR LF pair, so dropping every CR leaves the same lines ended
    // by LF alone.
    for (const char* p = kMixed; *p != '\0'; ++p) {
        if (*p != '\r') {
            lfOnly.push_back(*p);
        }
    }
    TempDir folder;
    auto fromFile = Message::Open(folder.Write("lf.eml", lfOnly).string());
    auto fromBytes = Message::FromBytes(lfOnly);
    // The loop goes over pointers, so neither result is copied: *message is the result to test,
    // and (*message)-> reaches the message inside it.
    for (auto* message : {&fromFile, &fromBytes}) {
        ASSERT_TRUE(*message);
        EXPECT_EQ((*message)->Header("Subject").value_or(""), "caf\u00e9 and more");
        // From, Subject, MIME-Version and Content-Type. The fold of Subject adds a line to its
        // field, not a fifth field, and the headers of the parts do not count.
        EXPECT_EQ((*message)->Fields().size(), 4u);
        ASSERT_EQ((*message)->Attachments().size(), 2u);
        EXPECT_EQ(*(*message)->Attachments()[0].Bytes(), "hello");
    }
}

TEST(MailMessage, FieldsAreWholeWithTheirLinesInMessageOrder) {
    auto message = Message::FromBytes(kMixed);
    ASSERT_TRUE(message);
    const std::vector<quorlen::Field>& fields = message->Fields();
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, "From");
    EXPECT_EQ(fields[1].name, "Subject");
    EXPECT_EQ(fields[1].lines.size(), 2u);  // the first line and its fold
    EXPECT_EQ(fields[3].name, "Content-Type");
}

TEST(MailMessage, LongValuesAndNamesComeWhole) {
    // A Subject of 400 characters and an attachment name of 600: no fixed buffer cuts them.
    const std::string subject(400, 's');
    // With its extension the name has 604 characters, and it must come back unshortened.
    // Shortening to what a file system takes is a matter for saving, not for Name().
    const std::string name = std::string(600, 'n') + ".txt";
    const std::string bytes = "Subject: " + subject +
                              "\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                              "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
                              "--b\r\nContent-Type: text/plain; name=\"" +
                              name + "\"\r\n\r\nattached\r\n--b--\r\n";
    auto message = Message::FromBytes(bytes);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Header("Subject").value_or(""), subject);
    // Both parts are text/plain. The first, without a name, is the body; the second, which has
    // one, is the attachment.
    ASSERT_EQ(message->Attachments().size(), 1u);
    EXPECT_EQ(message->Attachments()[0].Name(), name);
}

TEST(MailMessage, FailuresCarryTheSystemsReason) {
    TempDir folder;
    const std::string fifo = folder.Path("pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    };
    // Each path fails for a different cause, except that the empty path gives ENOENT like a file
    // that is not there. The long name has 304 characters, above the 255 bytes that common file
    // systems allow for one component.
    const Case cases[] = {
        {folder.Path("missing.eml").string(), ENOENT},
        {folder.Path().string(), EISDIR},
        {fifo, ENODEV},  // a pipe would keep the reader waiting
        {folder.Path(std::string(300, 'x') + ".eml").string(), ENAMETOOLONG},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto message = Message::Open(c.path);
        ASSERT_FALSE(message);
        // Error codes are equal only when both value and category match, so a library code that
        // happened to have the same number would not pass.
        EXPECT_EQ(message.error().code, std::error_code(c.error, std::system_category()));
        // The expected text comes from the system category itself, so the test does not depend on
        // the platform's wording, and the message may say more around it.
        EXPECT_NE(message.error().message().find(
                      std::error_code(c.error, std::system_category()).message()),
                  std::string::npos);
    }
}

TEST(MailMessage, OpensPathsOfAnyBytesAndLength) {
    TempDir folder;
    // In UTF-8 the byte E9 must be followed by two continuation bytes, and here a dot follows. The
    // dot also ends the hex escape, which would swallow a following hex digit.
    const std::string latin1 = "caf\xe9.eml";  // not UTF-8
    folder.Write(latin1, kMixed);
    // Deeper than the 259 characters the file data source keeps of a name.
    std::filesystem::path deep = folder.Path();
    // Four components of 80 characters with their separators add 4 * 81 = 324 characters to the
    // temporary folder's path. That passes 259 while each single component stays short enough for
    // the file system.
    for (int i = 0; i < 4; ++i) {
        deep /= std::string(80, static_cast<char>('a' + i));
    }
    std::filesystem::create_directories(deep);
    quorlen::test::WriteWholeFile(deep / "m.eml", kMixed);
    for (const std::filesystem::path& path : {folder.Path(latin1), deep / "m.eml"}) {
        SCOPED_TRACE(path.string());
        auto message = Message::Open(path.string());
        ASSERT_TRUE(message) << message.error().message();
        // Counting the attachments shows that the content was read and parsed, not just that the
        // path could be opened.
        EXPECT_EQ(message->Attachments().size(), 2u);
    }
}

TEST(MailMessage, ALoadFailureIsAResultCodeWithItsMessage) {
    const std::error_code code = quorlen::ResultError(quorlen::kOutOfMemory);
    // The addresses are compared because an error category is identified by its object: codes
    // belong together only if they refer to the same one.
    EXPECT_EQ(&code.category(), &quorlen::ResultCategory());
    EXPECT_FALSE(code.message().empty());
    // An error code is false when its value is zero, so success must map to zero for callers that
    // test the code as a condition.
    EXPECT_FALSE(quorlen::ResultError(quorlen::kSuccess));
}

TEST(MailMessage, SavesUnderSafeNamesAndNeverReplaces) {
    TempDir out;
    auto message = Message::FromBytes(kMixed);
    ASSERT_TRUE(message);
    const std::string folder = (out.Path() / "new").string();  // made when missing
    const quorlen::Attachment& report = message->Attachments()[0];
    auto first = report.SaveTo(folder);
    // The name is taken by the first save, so this one gets the number 1 before the extension.
    auto second = report.SaveTo(folder);
    auto nameless = message->Attachments()[1].SaveTo(folder);
    ASSERT_TRUE(first && second && nameless) << first.error().message();
    EXPECT_EQ(*first, folder + "/report.pdf");
    EXPECT_EQ(*second, folder + "/report (1).pdf");
    // rfind with position 0 matches only at the start, so this is a prefix test; it leaves open
    // which extension the type application/octet-stream gives.
    EXPECT_EQ(std::filesystem::path(*nameless).filename().string().rfind("attachment-1", 0), 0u);
    EXPECT_EQ(quorlen::test::ReadWholeFile(*first), "hello");
    // Both files hold the same bytes, so it is the two different paths above that show the second
    // save went beside the first.
    EXPECT_EQ(quorlen::test::ReadWholeFile(*second), "hello");
}

TEST(MailMessage, ASaveThatCannotWriteSaysWhere) {
    TempDir out;
    // A regular file stands where the folder should be, so the folder can be neither opened nor
    // created.
    out.Write("file", "x");
    auto message = Message::FromBytes(kMixed);
    ASSERT_TRUE(message);
    auto saved = message->Attachments()[0].SaveTo((out.Path() / "file").string());
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message().find("file"), std::string::npos);
}

TEST(MailMessage, AttachmentsStayValidWhenTheMessageMoves) {
    auto opened = Message::FromBytes(kMixed);
    ASSERT_TRUE(opened);
    // The first move takes the message out of its result, the second passes it between two
    // objects. An attachment that referred to the Message object itself, rather than to what it
    // owns, would be left with a moved-from one.
    Message message = std::move(*opened);
    Message moved = std::move(message);
    ASSERT_EQ(moved.Attachments().size(), 2u);
    EXPECT_EQ(*moved.Attachments()[1].Bytes(), "world");
}

}  // namespace

namespace {

// A program that holds the parsed message lists the same attachments, or asks for one alone.
TEST(MailAttachments, OfAParsedMessageAreTheMessagesList) {
    auto message = Message::FromBytes(kMixed);
    ASSERT_TRUE(message);
    const std::vector<quorlen::Attachment> listed = quorlen::AttachmentsOf(message->Model());
    ASSERT_EQ(listed.size(), message->Attachments().size());
    for (size_t i = 0; i < listed.size(); ++i) {
        // An index means the same here as in the two lists, so a caller can keep the number and
        // ask for that attachment alone.
        const auto one = quorlen::AttachmentAt(message->Model(), static_cast<int32_t>(i));
        ASSERT_TRUE(one);
        EXPECT_EQ(one->Name(), message->Attachments()[i].Name());
        EXPECT_EQ(listed[i].Type(), message->Attachments()[i].Type());
        EXPECT_EQ(*one->Bytes(), *message->Attachments()[i].Bytes());
    }
    // Below the range, the first index past the two attachments, and one far beyond: each gives an
    // empty result instead of reading outside the list.
    for (int32_t outside : {-1, 2, 1000}) {
        EXPECT_FALSE(quorlen::AttachmentAt(message->Model(), outside)) << outside;
    }
}

}  // namespace
