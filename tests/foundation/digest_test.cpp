// The digests against the published test vectors, whole and handed in pieces.
#include "foundation/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorlen::Digest;
using quorlen::DigestKind;

struct Vector {
    DigestKind kind;
    const char* input;
    const char* hex;
};

// The 56-byte text is the one that tests padding: the end mark and the 8-byte length no longer fit
// beside it in one 64-byte block, so the digest has to run over a second.
const Vector kVectors[] = {
    {DigestKind::Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {DigestKind::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {DigestKind::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {DigestKind::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {DigestKind::Sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

TEST(Digest, MatchesPublishedVectors) {
    for (const Vector& vector : kVectors) {
        EXPECT_EQ(Digest::HexOf(vector.kind, vector.input), vector.hex) << vector.input;
    }
}

TEST(Digest, PiecesGiveTheDigestOfTheWholeAndTheObjectStartsAfresh) {
    Digest digest(DigestKind::Sha256);
    const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // The 56 bytes go in as eight pieces of 7, so Update has to carry an unfinished block from
    // call to call.
    for (size_t at = 0; at < text.size(); at += 7) {
        digest.Update(std::string_view(text).substr(at, 7));
    }
    EXPECT_EQ(digest.HexDigest(), Digest::HexOf(DigestKind::Sha256, text));
    // HexDigest also resets the object, so asking again without an Update gives the digest of
    // empty input.
    EXPECT_EQ(digest.HexDigest(), Digest::HexOf(DigestKind::Sha256, ""));
}

}  // namespace
