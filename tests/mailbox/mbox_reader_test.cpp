/*
 * Reads mbox files through MboxReader and checks the message bytes, the envelope data and the
 * positions it reports. Most tests go through ReadAll, which opens a file, calls Next until it
 * returns false and only then asks Failed. The expected strings fix how quoting, separating blank
 * lines and line ends are treated. Two static checks, for a single envelope line and for the start
 * of a file, are tested on plain strings without opening anything.
 */
#include "mailbox/mbox_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_files.h"

namespace {

using quorlen::mailbox::MboxMessage;
using quorlen::mailbox::MboxReader;

const std::string kData = std::string(QUORLEN_TEST_DATA) + "/mailbox/";

// Entry i of `bytes` and entry i of `messages` describe the same message, since ReadAll appends to
// both in one step.
struct Read {
    std::vector<std::string> bytes;
    std::vector<MboxMessage> messages;
    bool failed = false;
};

Read ReadAll(const std::string& path) {
    Read read;
    MboxReader reader;
    // An EXPECT and not an ASSERT, because a fatal gtest check cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(reader.Open(path)) << path;
    std::string bytes;
    MboxMessage message;
    while (reader.Next(bytes, message)) {
        read.bytes.push_back(bytes);
        read.messages.push_back(message);
    }
    // Next returns false at the end of the data and on a failure alike, so this flag is what tells
    // a short result from a complete one.
    read.failed = reader.Failed();
    return read;
}

TEST(MboxReader, QuotedLinesLoseOneMarkAndBodyFromLinesStay) {
    const Read read = ReadAll(kData + "mboxrd.mbox");
    ASSERT_EQ(read.bytes.size(), 2u);
    EXPECT_FALSE(read.failed);
    // The envelope line is not part of the bytes, and a quoted line loses a single '>', so the
    // twice quoted one still shows a mark.
    EXPECT_EQ(read.bytes[0],
              "Subject: first\n\nFrom here on, unquoted: no time of day, so no envelope\n"
              "From quoted once\n>From quoted twice\n"
              "From 10:00 to 11:00, unquoted, but no empty line before it\n");
    // The file stops without a line end, and the reader adds none.
    EXPECT_EQ(read.bytes[1], "Subject: second\n\nlast line without an end");
    // The envelope text starts after "From " and leaves out the line end; numbers count from 0, so
    // the second message is 1.
    EXPECT_EQ(read.messages[0].envelope, "alice@example.org Fri Jan  1 10:00:00 2027");
    EXPECT_EQ(read.messages[1].number, 1u);
}

TEST(MboxReader, OffsetsAndLengthsPointAtTheStoredMessages) {
    const std::string whole = quorlen::test::ReadWholeFile(kData + "mboxrd.mbox");
    const Read read = ReadAll(kData + "mboxrd.mbox");
    ASSERT_EQ(read.messages.size(), 2u);
    for (const MboxMessage& message : read.messages) {
        // Offset and length cover the message as stored, envelope line and quoting marks included,
        // so the length can differ from the size of the bytes Next gives.
        const std::string stored = whole.substr(message.offset, message.length);
        EXPECT_TRUE(stored.starts_with("From ")) << stored;
    }
    // The first ends before the empty line that separates it from the second envelope.
    const MboxMessage& first = read.messages[0];
    // Seven characters are the separating line end plus "From b", which shows that the blank line
    // belongs to neither message.
    EXPECT_EQ(whole.substr(first.offset + first.length, 7), "\nFrom b");
    EXPECT_EQ(read.messages[1].offset + read.messages[1].length, whole.size());
}

TEST(MboxReader, CrLfLinesKeepTheirEnds) {
    const Read read = ReadAll(kData + "crlf.mbox");
    ASSERT_EQ(read.bytes.size(), 2u);
    EXPECT_EQ(read.bytes[0], "Subject: crlf one\r\n\r\nFrom a quoted line\r\n");
    // At the end of the file nothing separates: the last message keeps its empty line.
    EXPECT_EQ(read.bytes[1], "Subject: crlf two\r\n\r\nbody\r\n\r\n");
}

struct LineCase {
    const char* line;
    bool envelope;
};

TEST(MboxReader, EnvelopeLines) {
    const LineCase cases[] = {
        {"From alice@example.org Fri Jan  1 10:00:00 2027\n", true},
        {"From MAILER-DAEMON Fri Jan  1 10:00:00 2027\r\n", true},
        {"From - Sat Jan 02 09:15:07 2027", true},  // Thunderbird's
        {"From here on, a body line", false},       // no time of day
        {"From 10:00 to 11:00",
         true},  // a body line shaped like one: only a blank line before it and quoting tell
        {"From  alice Fri 10:00", false},  // no sender
        {"From alice", false},
        {">From alice@example.org Fri Jan  1 10:00:00 2027", false},
        {"from alice@example.org Fri Jan  1 10:00:00 2027", false},
        {"", false},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(MboxReader::IsEnvelopeLine(c.line), c.envelope) << c.line;
    }
}

// Blank lines before the envelope are passed over, but a header line is not: an envelope further
// down does not make the text an mbox, and "From:" with a colon is an ordinary header.
TEST(MboxReader, TellsAnMboxByItsFirstLine) {
    EXPECT_TRUE(MboxReader::LooksLikeMbox("From a@b Fri Jan  1 10:00:00 2027\nSubject: x\n"));
    EXPECT_TRUE(MboxReader::LooksLikeMbox("\r\n\nFrom a@b Fri Jan  1 10:00:00 2027\n"));
    EXPECT_FALSE(MboxReader::LooksLikeMbox("From: a@b\nSubject: x\n"));
    EXPECT_FALSE(MboxReader::LooksLikeMbox("Subject: x\n\nFrom a@b Fri Jan  1 10:00:00 2027\n"));
    EXPECT_FALSE(MboxReader::LooksLikeMbox(""));
}

TEST(MboxReader, EdgesOfTheFile) {
    quorlen::test::TempDir folder;
    struct Case {
        const char* bytes;
        std::vector<std::string> messages;
    };
    const std::string longLine(200000, 'x');  // longer than a read block
    // An empty file and one without an envelope open normally and give no messages, while an
    // envelope alone gives one empty message. In the last case two blank lines stand before the
    // second envelope: one is the separator, the other stays, giving "A: 1\n\n".
    const Case cases[] = {
        {"", {}},
        {"not an mbox at all\n", {}},
        {"From a@b Fri Jan  1 10:00:00 2027\n", {""}},
        {"\n\nFrom a@b Fri Jan  1 10:00:00 2027\nA: 1\n\n\nFrom c@d Fri Jan  1 10:00:01 2027\nB: 2",
         {"A: 1\n\n", "B: 2"}},
    };
    for (const Case& c : cases) {
        const Read read = ReadAll(folder.Write("box", c.bytes).string());
        EXPECT_EQ(read.bytes, c.messages) << c.bytes;
    }
    const Read big = ReadAll(
        folder.Write("big", "From a@b Fri Jan  1 10:00:00 2027\n" + longLine + "\n").string());
    ASSERT_EQ(big.bytes.size(), 1u);
    // The size check alone would pass if the line were cut or joined wrongly at a block edge;
    // comparing the whole text catches that.
    EXPECT_EQ(big.bytes[0], longLine + "\n");
}

TEST(MboxReader, AMissingFileSaysWhy) {
    MboxReader reader;
    EXPECT_FALSE(reader.Open("/nonexistent/box.mbox"));
    EXPECT_EQ(reader.Reason(), "No such file or directory");
}

}  // namespace
