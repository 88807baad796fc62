// The file name an attachment name becomes, and the numbered form a taken one gets: the number
// before the extension, the whole within the room the path leaves.
#include "mail/attachment_extractor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codecs/uu_encode.h"
#include "tests/support/data_sources.h"
#include "tests/support/temp_files.h"

namespace {

// No name that the rules let through starts with a dot or a blank, however dots, blanks and
// dropped characters are mixed in front of it.
TEST(AttachmentExtractor, SafeNameNeverStartsWithADotOrABlank) {
    struct Case {
        std::u16string name;
        std::u16string expected;
    };
    const Case cases[] = {
        {u".bash_profile", u"bash_profile"},
        {u" .bash_profile", u"bash_profile"},  // the blank once hid the dot
        {u"  . .ssh ", u"ssh"},                // blanks between dots too
        {u" .rc", u"rc"},                    // controls go first, then the front
        {u"dir/ .hidden", u"hidden"},          // after the last separator
        {u" ..", u""},                         // nothing left: the caller names it
        {u". . .", u""},
        {u"a .b", u"a .b"},  // inside the name dots and blanks stay
        {u"report. ", u"report."},
        {u"  spaced.txt  ", u"spaced.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(AttachmentExtractor::SafeName(c.name, 259), c.expected);
    }
    // A cut that ends in a blank leaves no trailing blank.
    EXPECT_EQ(AttachmentExtractor::SafeName(u" .ab cd", 3), u"ab");
}

TEST(AttachmentExtractor, NumberedNameGoesBeforeTheExtensionAndFits) {
    struct Case {
        std::u16string name;
        int number;
        size_t room;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"msg.eml", 1, 259, u"msg (1).eml"},
        {u"archive.tar.gz", 12, 259, u"archive.tar (12).gz"},  // the last extension only
        {u"README", 2, 259, u"README (2)"},
        {u"a.txt", 3, 9, u"a (3).txt"},                          // exactly the room
        {u"abcdef.txt", 1, 9, u"a (1).txt"},                     // the part before is cut
        {u"name.verylongextension", 1, 10, u"name.v (1)"},       // the extension is cut with it
        {u"abc", 1, 4, u""},                                     // not even the number fits
        {u"\U0001F600\U0001F600.x", 1, 8, u"\U0001F600 (1).x"},  // a pair is never split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(AttachmentExtractor::NumberedName(c.name, c.number, c.room), c.expected);
    }
}

TEST(AttachmentExtractor, NumberedNameStaysWithin255BytesOfUtf8) {
    const std::u16string name = std::u16string(100, u'\u00e9') + u".txt";  // 2 bytes each
    const std::u16string numbered = AttachmentExtractor::NumberedName(name, 1, 259);
    EXPECT_EQ(numbered, std::u16string(100, u'\u00e9') + u" (1).txt");
    const std::u16string longName = std::u16string(200, u'\u00e9') + u".txt";
    const std::u16string cut = AttachmentExtractor::NumberedName(longName, 1, 259);
    // 255 bytes: 4 of " (1)", 4 of ".txt", 123 two-byte letters.
    EXPECT_EQ(cut, std::u16string(123, u'\u00e9') + u" (1).txt");
}

// The one name every front end gives a part: the safe name, else attachment-N with the
// extension of its type (none for a type the table does not know).
TEST(AttachmentExtractor, FileNameIsTheSafeNameOrAttachmentNWithItsTypesExtension) {
    struct Case {
        std::u16string name;
        std::string type;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"report.pdf", "application/pdf", u"report.pdf"},
        {u"", "application/pdf", u"attachment-3.pdf"},
        {u" ..", "image/png; name=x", u"attachment-3.png"},
        {u"", "x-unknown/thing", u"attachment-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(AttachmentExtractor::FileName(c.name, c.type, 3, 259), c.expected);
    }
}

// The folder is opened once: swapped for a link to another folder during the run, it still
// receives every file, and the other folder nothing.
TEST(AttachmentExtractor, FilesGoIntoTheFolderOpenedEvenWhenItsNameIsSwapped) {
    namespace fs = std::filesystem;
    quorlen::test::TempDir work;
    quorlen::test::TextSource message(
        "From: a@b\r\n\r\nbegin 644 one.txt\r\n!80``\r\n`\r\nend\r\n"
        "begin 644 two.txt\r\n!80``\r\n`\r\nend\r\n");
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(message.get()), 0);
    ASSERT_EQ(codec.AttachmentCount(), 2);
    const fs::path out = work.Path() / "out";
    AttachmentExtractor extractor(out.string(), std::nullopt);
    EXPECT_EQ(extractor.Extract(codec, 0).failure, "");
    fs::create_directory(work.Path() / "elsewhere");
    fs::rename(out, work.Path() / "moved");
    fs::create_directory_symlink(work.Path() / "elsewhere", out);
    const AttachmentExtractor::Outcome second = extractor.Extract(codec, 1);
    EXPECT_EQ(second.failure, "");
    EXPECT_EQ(second.line, "1 0 1 " + out.string() + "/two.txt\n");  // the name as given
    EXPECT_EQ(quorlen::test::ReadWholeFile(work.Path() / "moved" / "two.txt"), "a");
    EXPECT_TRUE(fs::exists(work.Path() / "moved" / "one.txt"));
    EXPECT_TRUE(fs::is_empty(work.Path() / "elsewhere"));
}

}  // namespace
