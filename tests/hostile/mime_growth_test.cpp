// A part's header may name a boundary of its own, or one of an enclosing multipart, in any
// field. Only a multipart part's own boundary parameter opens it, so records stay one per part
// and in proportion to the message, while ordinary nesting keeps its answers.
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
    // Sixteen such parts: every record re-splitting the rest would make 2^16 - 1 records. A
    // multipart part without a boundary parameter of its own stays one part.
    Scanned scan(quorlen::test::ReadWholeFile(hostile::Fixture("repeated_nested_boundary.eml")));
    ASSERT_EQ(scan.result, 0);
    EXPECT_EQ(scan.codec.partCount, 16);
    ASSERT_EQ(scan.ListLength(), 16);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(TypeAt(scan, i), "multipart/mixed") << i;
    }
}

TEST(MimeGrowth, ThousandsOfSelfNamingPartsGiveOneRecordEach) {
    Scanned scan(MultipartHead("t") + Repeat(kSelfNamingPart, 5000) + "--t--\r\n");
    ASSERT_EQ(scan.result, 0);
    EXPECT_EQ(scan.codec.partCount, 5000);
    EXPECT_EQ(scan.ListLength(), 5000);
}

TEST(MimeGrowth, AlternativeInsideRelatedInsideMixedGivesItsLeavesInOrder) {
    // multipart/related whose first part is multipart/alternative: every leaf becomes a record,
    // in message order, and no container stays in the list.
    Scanned scan(quorlen::test::ReadWholeFile(hostile::Fixture("related_holding_alternative.eml")));
    ASSERT_EQ(scan.result, 0);
    ASSERT_EQ(scan.ListLength(), 4);
    const char* expected[] = {"text/plain", "text/html", "image/png", "application/pdf"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(TypeAt(scan, i), expected[i]) << i;
    }
}

TEST(MimeGrowth, RecordsStayWithinAQuarterOfTheMessage) {
    // Twenty parts name the boundaries a, aa, ... a^20 in another field, and a thousand lines
    // "--a^20" would hold an occurrence of every one of them: twenty thousand stretches in 25 KB
    // for a reader that took those names. The lines after the closing delimiter are epilogue.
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
    EXPECT_EQ(scan.codec.partCount, 20);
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
    EXPECT_EQ(scan.ListLength(), 10000);
}
