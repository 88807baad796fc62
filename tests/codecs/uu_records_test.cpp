// The record list of the uuencode codec: sizes, names and the constant answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codecs/uu_encode.h"
#include "foundation/result_codes.h"
#include "foundation/string_list.h"
#include "uu_test_support.h"

namespace {

using uutest::Message;
using uutest::TextSource;

// A scanned block whose "end\r\n" starts `length` - 7 bytes after its "begin".
std::string BlockOfLength(int32_t length) {
    // The recorded length of a block runs 7 bytes past where its "end\r\n" starts, so that line
    // must start at length - 7. The begin line takes 13 bytes, so a length of 1001 gets 994 - 13 =
    // 981 filler bytes. A length below 20 would make the unsigned subtraction wrap to a huge
    // count.
    std::string block = "begin 644 a\r\n";
    block += std::string(static_cast<size_t>(length - 7) - block.size(), 'x');
    return block + "end\r\n";
}

// The decoded size is estimated from the block length, rounded down: 1001 * 3 / 4 is 750.75 and
// gives 750, and 100 gives 75.
TEST(UuRecords, SizeOfAFoundBlockIsThreeQuartersOfItsLength) {
    TextSource source(Message(BlockOfLength(1001) + BlockOfLength(100)));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    ASSERT_EQ(codec.AttachmentCount(), 2);
    EXPECT_EQ(codec.Record(0)->blockLength, 1001);
    EXPECT_EQ(codec.AttachmentSize(0), 750);
    EXPECT_EQ(codec.AttachmentSize(1), 75);

    // An appended record has no block to estimate from, so its size is the byte count of its
    // source.
    TextSource file(std::string(1234, 'f'));
    ASSERT_EQ(codec.AppendAttachment(file.get(), "f", nullptr, 0), quorlen::kSuccess);
    EXPECT_EQ(codec.AttachmentSize(2), 1234);
    // An index outside the list answers the sum over all records, here 2059. The value 3 is the
    // first index past the end.
    for (int32_t outside : {-1, 3, 1000}) {
        EXPECT_EQ(codec.AttachmentSize(outside), 750 + 75 + 1234) << outside;
    }
}

TEST(UuRecords, AppendedRecordKeepsAnIndependentCloneAndACutName) {
    CKV_UUEncode codec;
    const std::string longName(300, 'n');
    {
        TextSource file("12345");
        ASSERT_EQ(codec.AppendAttachment(file.get(), longName.c_str(), nullptr, 0),
                  quorlen::kSuccess);
        // A null name is accepted and kept as an empty one.
        ASSERT_EQ(codec.AppendAttachment(file.get(), nullptr, nullptr, 1), quorlen::kSuccess);
    }
    // Both appends succeed although the first source name is 300 bytes long; the record keeps its
    // first 260.
    const std::optional<UUAttachment> first = codec.Record(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(first->name), std::string(260, 'n'));
    EXPECT_EQ(first->size, 5);
    // Block positions stay zero because the bytes come from the record's own source, not from a
    // scanned message.
    EXPECT_EQ(first->blockStart, 0);
    EXPECT_EQ(first->blockLength, 0);
    ASSERT_NE(first->source, nullptr);
    // The front flag is ignored: the second record comes last.
    ASSERT_EQ(codec.AttachmentCount(), 2);
    EXPECT_EQ(codec.Record(1)->name, "");

    // The clone outlives the caller's source.
    uutest::LimitedDestination out;
    // The body text is empty, so the encoded lines searched for below can come only from the
    // appended records.
    TextSource text("");
    EXPECT_EQ(codec.EncodeMessage(text.get(), &out, 0), quorlen::kSuccess);
    // This is the data line for "12345": '%' is 32 + 5 for the count, "123" becomes ",3(S", and
    // "45" padded with a zero byte becomes "-#4`".
    EXPECT_NE(out.bytes.find("%,3(S-#4`\r\n"), std::string::npos) << out.bytes;
}

TEST(UuRecords, InfoCopiesTheNameCutToTheBufferAndEmptiesTheType) {
    TextSource source(Message("begin 644 report.txt\r\nend\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    CKV_StringList parameters;
    // Seven bytes hold "report" and its terminator, so the cut falls just before ".txt".
    char name[7] = "------";
    char type[8] = "stale";
    EXPECT_EQ(codec.AttachmentInfo(0, name, sizeof name, type, sizeof type, &parameters), 0);
    EXPECT_STREQ(name, "report");
    EXPECT_STREQ(type, "");
    EXPECT_EQ(parameters.Count(), 0);

    // A name has at most 260 bytes, so 261 fit any name with its terminator. The type buffer and
    // the parameter list may be null.
    char whole[261];
    EXPECT_EQ(codec.AttachmentInfo(0, whole, sizeof whole, nullptr, 0, nullptr), 0);
    EXPECT_STREQ(whole, "report.txt");

    // The name buffer is required, even when a type buffer is given.
    EXPECT_EQ(codec.AttachmentInfo(0, nullptr, 0, type, sizeof type, nullptr),
              quorlen::kOperationFailed);
    EXPECT_EQ(codec.AttachmentInfo(1, whole, sizeof whole, nullptr, 0, nullptr),
              quorlen::kOperationFailed);
    EXPECT_EQ(codec.AttachmentInfo(-1, whole, sizeof whole, nullptr, 0, nullptr),
              quorlen::kOperationFailed);
}

TEST(UuRecords, UnsupportedOperationsAnswerConstantsAndChangeNothing) {
    TextSource source(Message("begin 644 a.txt\r\nend\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    // The buffer is filled beforehand so that a write by DecodeAttachmentName would show.
    char charset[41] = "keep";
    EXPECT_STREQ(codec.EncodingName(), "UUEncode");
    EXPECT_EQ(codec.AttachHtmlBody("<p>x</p>"), 1);
    EXPECT_EQ(codec.DetachHtmlBody(), 1);
    EXPECT_EQ(codec.AddPartHeader("X-A: b"), 0);
    EXPECT_EQ(codec.GlobalHeaderCount(), 0);
    EXPECT_EQ(codec.GlobalHeader(0), nullptr);
    EXPECT_EQ(codec.EncodeAttachmentName(0, 1, "utf-8"), 1);
    EXPECT_EQ(codec.DecodeAttachmentName(0, charset), 1);
    EXPECT_STREQ(charset, "keep");
    EXPECT_EQ(codec.Record(0)->name, "a.txt");
    EXPECT_EQ(codec.AttachmentCount(), 1);
}

// Records are looked up by index in any order; a list cleared and scanned again answers for the
// new scan only.
TEST(UuRecords, AnyLookupOrderAndAScanAfterAClear) {
    std::string blocks;
    for (int i = 0; i < 5; ++i) {
        // The data line "!80``" decodes to the single byte "a".
        blocks += "begin 644 f" + std::to_string(i) + "\r\n!80``\r\n`\r\nend\r\n";
    }
    TextSource source(Message(blocks));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    char name[16] = {};
    // The order jumps back as well as forward, so a lookup that relied on the previous index would
    // give a wrong name.
    for (int32_t index : {4, 0, 3, 1}) {
        ASSERT_EQ(codec.AttachmentInfo(index, name, sizeof name, nullptr, 0, nullptr), 0);
        EXPECT_EQ(std::string(name), "f" + std::to_string(index));
    }
    ASSERT_EQ(codec.AttachmentCount(), 5);

    // The list must be cleared before the next scan, because scanning adds to the records already
    // there.
    codec.ClearAttachments();
    EXPECT_EQ(codec.AttachmentCount(), 0);
    TextSource other(Message("begin 644 only\r\n!80``\r\n`\r\nend\r\n"));
    ASSERT_EQ(codec.ScanSource(other.get()), quorlen::kSuccess);
    EXPECT_EQ(codec.AttachmentCount(), 1);
    ASSERT_EQ(codec.AttachmentInfo(0, name, sizeof name, nullptr, 0, nullptr), 0);
    EXPECT_STREQ(name, "only");
    // Index 3 was valid before the clear; an answer here would come from a stale record.
    EXPECT_EQ(codec.AttachmentInfo(3, name, sizeof name, nullptr, 0, nullptr),
              quorlen::kOperationFailed);
}

// Names of found and appended records share one text: each reads back as given, whatever was
// added after it.
TEST(UuRecords, NamesOfFoundAndAppendedRecordsReadBackWhole) {
    // The second begin line ends in a blank after the mode, which makes it a block with an empty
    // name.
    TextSource source(
        Message("begin 644 first.txt\r\nend\r\nbegin 644 \r\nend\r\n"
                "begin 644 third\r\nend\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    TextSource file("xyz");
    ASSERT_EQ(codec.AppendAttachment(file.get(), "appended", nullptr, 0), quorlen::kSuccess);
    ASSERT_EQ(codec.AppendAttachment(file.get(), "last", nullptr, 0), quorlen::kSuccess);
    const char* expected[] = {"first.txt", "", "third", "appended", "last"};
    ASSERT_EQ(codec.AttachmentCount(), 5);
    // Reading starts only after both appends, so a name moved or overwritten by later growth would
    // be caught.
    for (int32_t i = 0; i < 5; ++i) {
        const UUAttachment record = *codec.Record(i);
        EXPECT_EQ(record.name, expected[i]) << i;
        // Records 0 to 2 were found by the scan and have neither a source nor a size; 3 and 4 were
        // appended with the three bytes of "xyz".
        EXPECT_EQ(record.source != nullptr, i >= 3) << i;
        EXPECT_EQ(record.size, i >= 3 ? 3 : 0) << i;
    }
    EXPECT_FALSE(codec.Record(5));
    EXPECT_FALSE(codec.Record(-1));
}

// Names are kept in blocks of text: many long names fill several, and each reads back whole
// wherever its block ended.
TEST(UuRecords, LongNamesReadBackAcrossTheirBlocks) {
    std::string blocks;
    // The leading number makes each name unique, and the varying length shifts where names fall in
    // a block of text. The longest is 4 + 219 = 223 bytes, short enough not to be cut by the scan.
    const auto nameOf = [](int i) {
        return std::to_string(i) + std::string(static_cast<size_t>(100 + i % 120), 'n');
    };
    for (int i = 0; i < 1500; ++i) {
        blocks += "begin 644 " + nameOf(i) + "\r\nend\r\n";
        if (i % 7 == 0) {
            blocks += "begin 644 \r\nend\r\n";  // an empty name between them
        }
    }
    TextSource source(Message(blocks));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    // The record index runs ahead of i, since each multiple of 7 adds an empty-named record: names
    // 0, 1 and 7 are at 0, 2 and 8.
    int32_t index = 0;
    for (int i = 0; i < 1500; ++i) {
        ASSERT_EQ(codec.Record(index++)->name, nameOf(i)) << i;
        if (i % 7 == 0) {
            ASSERT_EQ(codec.Record(index++)->name, "") << i;
        }
    }
    EXPECT_EQ(codec.AttachmentCount(), index);
}

// Freeing records through nested calls, one per record, could exhaust the stack at this list
// length.
TEST(UuRecords, ClearingAVeryLongListDoesNotRecurse) {
    std::string body = "begin 644 a\r\n";
    // No block has an end line of its own: all 200001 begin lines close on the one at the very
    // end, which keeps the message small for so many records.
    for (int i = 0; i < 200000; ++i) {
        body += "begin 644 b\r\n";
    }
    TextSource source(Message(body + "end\r\n"));
    CKV_UUEncode codec;
    ASSERT_EQ(codec.ScanSource(source.get()), quorlen::kSuccess);
    EXPECT_EQ(codec.AttachmentCount(), 200001);
    codec.ClearAttachments();
    EXPECT_EQ(codec.AttachmentCount(), 0);
    EXPECT_NE(codec.decodeSource, nullptr);  // the scanned source stays
}

}  // namespace
