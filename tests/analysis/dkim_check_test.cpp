// DKIM canonicalisation against RFC 6376's own example, the answers for signatures that cannot be
// checked, and t= and x= at the edges of the message's own time. Signing and verifying with real
// keys is in dkim_signed_check.py and arc_signed_check.py.
#include "analysis/dkim_check.h"

#include <gtest/gtest.h>

#include "analysis/raw_header.h"
#include "analysis/tag_list.h"

namespace {

using quorlen::analysis::CanonicalBody;
using quorlen::analysis::CanonicalHeader;
using quorlen::analysis::CheckDkimSignature;
using quorlen::analysis::DkimCheck;
using quorlen::analysis::DkimKeys;
using quorlen::analysis::JudgeSignatureTimes;
using quorlen::analysis::kClockAllowanceSeconds;
using quorlen::analysis::RawHeader;
using quorlen::analysis::SignatureClock;

// Both forms drop the empty lines at the end; the relaxed one also reduces whitespace within
// lines.
TEST(DkimCanonicalBody, FollowsTheExampleOfRfc6376) {
    const std::string body = " C \r\nD \t E\r\n\r\n\r\n";
    // The space before C stays because relaxed trims line ends, not line starts; the space, tab,
    // space between D and E shrinks to one space.
    EXPECT_EQ(CanonicalBody(body, true), " C\r\nD E\r\n");
    EXPECT_EQ(CanonicalBody(body, false), " C \r\nD \t E\r\n");
}

// The forms part on an empty body: simple still yields one line end, relaxed yields nothing.
TEST(DkimCanonicalBody, EmptyBodiesAndMissingLineEnds) {
    EXPECT_EQ(CanonicalBody("", false), "\r\n");
    EXPECT_EQ(CanonicalBody("", true), "");
    EXPECT_EQ(CanonicalBody("\r\n\r\n", true), "");
    EXPECT_EQ(CanonicalBody("abc", false), "abc\r\n");
    EXPECT_EQ(CanonicalBody("abc  ", true), "abc\r\n");
    // The whitespace-only first line shrinks to an empty line but stays, since a line with text
    // follows it.
    EXPECT_EQ(CanonicalBody(" \t \r\nx\r\n", true), "\r\nx\r\n");
}

TEST(DkimCanonicalHeader, RelaxedLowersTheNameAndUnfolds) {
    const RawHeader header("SUBJect :  A  \r\n\t folded\t value \r\n\r\n");
    ASSERT_EQ(header.Fields().size(), 1u);
    // The fold goes together with the whitespace around it: two spaces, CRLF, tab and space become
    // the single space after A.
    EXPECT_EQ(CanonicalHeader(header.Fields()[0], true), "subject:A folded value\r\n");
    // Simple keeps the field byte for byte, fold and letter case included.
    EXPECT_EQ(CanonicalHeader(header.Fields()[0], false),
              "SUBJect :  A  \r\n\t folded\t value \r\n");
}

// The stored header agrees with the message: a file whose first line begins no header is body.
TEST(RawHeaderTest, AFileWhoseFirstLineIsNoFieldIsAllBody) {
    // A field name cannot contain a space, so the body starts here and the Subject line below must
    // not be taken as a field.
    const RawHeader text("A note: without a header\r\nSubject: no\r\n\r\nmore\r\n");
    EXPECT_TRUE(text.Fields().empty());
    EXPECT_EQ(text.BodyOffset(), 0u);
    const RawHeader message("Subject: yes\r\n\r\nbody\r\n");
    ASSERT_EQ(message.Fields().size(), 1u);
    EXPECT_EQ(message.Body(), "body\r\n");
}

// The key set is empty throughout, so a signature that gets as far as needing a key answers "no
// key"; the body hash is judged without one. An unknown algorithm or canonicalisation stops both
// answers, a missing bh= just the body hash. In the l= row the hash fits the body, but 99 exceeds
// its 4 bytes.
TEST(DkimSignature, AnswersForWhatCannotBeChecked) {
    struct Case {
        const char* signature;
        const char* bodyHash;
        const char* result;
    };
    // The body "hi\r\n" hashes, relaxed or simple, to this (SHA-256, base64).
    const Case cases[] = {
        {"v=1; a=rsa-sha256; d=example.org; s=sel; c=simple/simple; h=from; "
         "bh=RHI91NDg1Go8f6isolS2HCe2tXiflhd+gsgHAECfFTU=; b=AAAA",
         "match", "no key"},
        {"v=1; a=rsa-sha256; d=example.org; s=sel; h=from; bh=AAAA; b=AAAA", "mismatch", "no key"},
        {"v=1; a=rsa-md5; d=example.org; s=sel; h=from; bh=AAAA; b=AAAA", "not checked",
         "not checked"},
        {"v=1; a=rsa-sha256; c=odd/simple; d=example.org; s=sel; h=from; bh=AAAA; b=AAAA",
         "not checked", "not checked"},
        {"v=1; a=rsa-sha256; d=example.org; s=sel; h=from; b=AAAA", "not checked", "no key"},
        // l= longer than the body cannot match.
        {"v=1; a=rsa-sha256; d=example.org; s=sel; l=99; h=from; "
         "bh=RHI91NDg1Go8f6isolS2HCe2tXiflhd+gsgHAECfFTU=; b=AAAA",
         "mismatch", "no key"},
    };
    for (const Case& c : cases) {
        const std::string message =
            std::string("DKIM-Signature: ") + c.signature + "\r\nFrom: a@example.org\r\n\r\nhi\r\n";
        const RawHeader header(message);
        const auto check = CheckDkimSignature(header, 0, DkimKeys{});
        EXPECT_EQ(check.bodyHash, c.bodyHash) << c.signature;
        EXPECT_EQ(check.signature, c.result) << c.signature;
    }
}

// The signature stays the same while the key record varies. An empty p= has its own answer; an
// undecodable p=, an ed25519 record for an rsa-sha256 signature and a missing p= share another.
TEST(DkimSignature, AKeyThatDoesNotServeGivesKeyAnswers) {
    const std::string message =
        "DKIM-Signature: v=1; a=rsa-sha256; d=example.org; s=sel; h=from; bh=AAAA; b=AAAA\r\n"
        "From: a@example.org\r\n\r\nhi\r\n";
    const RawHeader header(message);
    const struct {
        const char* record;
        const char* answer;
    } cases[] = {
        {"v=DKIM1; k=rsa; p=", "key revoked"},
        {"v=DKIM1; k=rsa; p=!!!", "key error"},
        {"v=DKIM1; k=ed25519; p=AAAA", "key error"},
        {"v=DKIM1; k=rsa", "key error"},
    };
    for (const auto& c : cases) {
        // Keys are found under the DNS name built from s=, "_domainkey" and d=.
        const DkimKeys keys{{"sel._domainkey.example.org", c.record}};
        EXPECT_EQ(CheckDkimSignature(header, 0, keys).signature, c.answer) << c.record;
    }
}

// x= at the message's own time still holds; a second before it has expired. An expired signature
// that verified, or had no key to try, is "expired"; one that failed stays a failure. t= is
// flagged only past the clock allowance.
TEST(DkimSignatureTimes, JudgedAgainstTheMessagesOwnTime) {
    constexpr int64_t kAt = 1798797604;
    const SignatureClock clock{kAt, "newest Received hop"};
    struct Case {
        std::optional<int64_t> signedAt;
        std::optional<int64_t> expires;
        const char* signature;
        const char* expiry;
        const char* judged;
        bool future;
    };
    // Two rows fix the edge of the allowance: t= exactly that far ahead is accepted, one second
    // more sets the flag, and the signature stays "pass" either way.
    const Case cases[] = {
        {kAt - 60, kAt, "pass", "in force", "pass", false},
        {kAt - 60, kAt - 1, "pass", "expired", "expired", false},
        {kAt - 60, kAt - 1, "no key", "expired", "expired", false},
        {kAt - 60, kAt - 1, "fail", "expired", "fail", false},
        {kAt - 60, std::nullopt, "pass", "no x=", "pass", false},
        {kAt + kClockAllowanceSeconds, std::nullopt, "pass", "no x=", "pass", false},
        {kAt + kClockAllowanceSeconds + 1, kAt + 90000, "pass", "in force", "pass", true},
        {std::nullopt, kAt + 1, "no key", "in force", "no key", false},
    };
    for (const Case& c : cases) {
        DkimCheck check;
        check.signedAt = c.signedAt;
        check.expires = c.expires;
        check.signature = c.signature;
        // The signature field is input and output: it goes in as the verification result and comes
        // out as the judged one, so it must be set before this call.
        JudgeSignatureTimes(check, clock);
        SCOPED_TRACE(testing::Message() << c.signature << " t=" << c.signedAt.value_or(-1)
                                        << " x=" << c.expires.value_or(-1));
        EXPECT_EQ(check.expiry, c.expiry);
        EXPECT_EQ(check.signature, c.judged);
        EXPECT_EQ(check.signedInFuture, c.future);
        EXPECT_EQ(check.timeReference, "newest Received hop");
        EXPECT_EQ(check.referenceTime, kAt);
    }
    // Without a time in the message nothing is judged.
    DkimCheck check;
    // Against a clock at kAt this x= would have expired, so an unchanged "pass" shows that the
    // empty clock stops the judgement.
    check.signedAt = kAt;
    check.expires = kAt - 1;
    check.signature = "pass";
    JudgeSignatureTimes(check, SignatureClock{});
    EXPECT_EQ(check.expiry, "no time to compare");
    EXPECT_EQ(check.signature, "pass");
    EXPECT_FALSE(check.signedInFuture);
}

TEST(TagList, ReadsTagsAndBase64) {
    const quorlen::analysis::TagList tags(" v=1;A = B ; b= ab\r\n cd ;broken;");
    EXPECT_EQ(tags.Get("v"), "1");
    // The tag written as A is found in lower case, while its value keeps its case and loses the
    // spaces around it.
    EXPECT_EQ(tags.Get("a"), "B");
    // Compact also removes whitespace inside the value, here the fold between ab and cd.
    EXPECT_EQ(tags.Compact("b"), "abcd");
    // The piece without an equals sign counts; the empty one after the last semicolon does not.
    EXPECT_EQ(tags.Malformed(), 1);
    EXPECT_EQ(quorlen::analysis::DecodeBase64("aGk=\r\n"), "hi");
    // Decoding is all or nothing: a foreign character, or data after the padding, gives no value.
    EXPECT_FALSE(quorlen::analysis::DecodeBase64("a*b").has_value());
    EXPECT_FALSE(quorlen::analysis::DecodeBase64("aGk=aGk=").has_value());
}

}  // namespace
