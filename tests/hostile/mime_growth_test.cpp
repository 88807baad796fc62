// A part's header may name a boundary that re-splits the rest of the message, and every record
// that split makes may do it again. The scan's records must stay in proportion to the message,
// while ordinary nesting keeps its answers.
#include <gtest/gtest.h>

#include <string>

#include "hostile_support.h"
#include "tests/support/temp_files.h"

namespace {

using hostile::MultipartHead;
using hostile::Repeat;
using hostile::Scanned;

std::string TypeAt(const Scanned& scan, int32_t index) {
    const MimePart* record = scan.codec.parts;
    for (; record != nullptr && index > 0; --index) {
        record = record->next;
    }
    return record != nullptr && record->contentType != nullptr ? record->contentType.get() : "";
}

// A part whose header names, right after its Content-Type field, the message's own boundary.
constexpr std::string_view kSelfNamingPart =
    "--t\r\nContent-Type: multipart/mixed\r\nX: multipart/ boundary=\"t\"\r\n\r\nx\r\n";

}  // namespace

TEST(MimeGrowth, PartsNamingTheOuterBoundaryAreNotSplitAgain) {
    // Sixteen such parts: every record re-splitting the rest would make 2^16 - 1 records.
    Scanned scan(quorlen::test::ReadWholeFile(hostile::Fixture("repeated_nested_boundary.eml")));
    ASSERT_EQ(scan.result, 0);
    EXPECT_EQ(scan.codec.partCount, 16);
    ASSERT_EQ(scan.ListLength(), 15);  // the last multipart part was expanded into nothing
    for (int32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(TypeAt(scan, i), "multipart/mixed") << i;
    }
}

TEST(MimeGrowth, ThousandsOfSelfNamingPartsGiveOneRecordEach) {
    Scanned scan(MultipartHead("t") + Repeat(kSelfNamingPart, 5000) + "--t--\r\n");
    ASSERT_EQ(scan.result, 0);
    EXPECT_EQ(scan.codec.partCount, 5000);
    EXPECT_EQ(scan.ListLength(), 4999);
}

TEST(MimeGrowth, BoundaryNamedInAPartHeaderStillSplitsOnce) {
    // multipart/related whose first part is multipart/alternative: the alternative's boundary
    // follows the related field closely and its parts become records, as before.
    Scanned scan(quorlen::test::ReadWholeFile(hostile::Fixture("related_holding_alternative.eml")));
    ASSERT_EQ(scan.result, 0);
    ASSERT_EQ(scan.ListLength(), 5);
    const char* expected[] = {"application/pdf", "text/plain", "text/html", "multipart/alternative",
                              "image/png"};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(TypeAt(scan, i), expected[i]) << i;
    }
}

TEST(MimeGrowth, RecordsStayWithinAQuarterOfTheMessage) {
    // Twenty parts name the boundaries a, aa, ... a^20, and a thousand lines "--a^20" hold an
    // occurrence of every one of them: twenty thousand stretches in 25 KB.
    std::string message = MultipartHead("t");
    for (int k = 1; k <= 20; ++k) {
        message += "--t\r\nContent-Type: multipart/mixed\r\nX: multipart/ boundary=\"" +
                   std::string(static_cast<size_t>(k), 'a') + "\"\r\n\r\nx\r\n";
    }
    message += "--t--\r\n" + Repeat("--" + std::string(20, 'a') + "\r\n", 1000);
    Scanned scan(message);
    ASSERT_EQ(scan.result, 0);
    const auto limit = static_cast<int32_t>(message.size() / 4 + 1);
    EXPECT_LE(scan.codec.partCount, limit);
    EXPECT_GT(scan.codec.partCount, 1000);  // the splits did happen, up to the limit
}

TEST(MimeGrowth, PartsNamingBoundariesThatNeverOccurStayCheap) {
    // Each part names a boundary of its own that occurs nowhere: each split searches to the end
    // of the message and finds nothing, so the records are just the parts.
    std::string message = MultipartHead("t");
    for (int k = 0; k < 10000; ++k) {
        message += "--t\r\nContent-Type: multipart/mixed\r\nX: multipart/ boundary=\"u" +
                   std::to_string(k) + "\"\r\n\r\nx\r\n";
    }
    message += "--t--\r\n";
    Scanned scan(message);
    ASSERT_EQ(scan.result, 0);
    EXPECT_EQ(scan.codec.partCount, 10000);
    EXPECT_EQ(scan.ListLength(), 9999);
}
