// The parts an HTML body names by cid: addresses, read from an opened message, decoded.
#include "viewer/inline_part_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/quorlen_doc.h"
#include "viewer_test_support.h"

namespace {

using viewer_test::TempFile;

// Both images are named by cid: in the HTML part, and their Content-ID fields wear angle brackets
// that the ids looked up below lack. The PNG is stored as base64, AAECAwQ= being the bytes 0 to 4,
// while the GIF has no transfer encoding, so one message covers both ways of storing a part.
const char kRelated[] =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
    "--r\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:a@x\"><img src=\"cid:b@x\">\r\n"
    "--r\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-ID: <a@x>\r\n\r\nAAECAwQ=\r\n"
    "--r\r\nContent-Type: image/gif\r\nContent-ID: <b@x>\r\n\r\nGIF89a\r\n"
    "--r--\r\n";

TEST(InlinePartReader, AnswersTheDecodedBytesOfThePartWithTheContentId) {
    TempFile file(kRelated);
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    const struct {
        const char* id;
        bool found;
        // A std::string, because the PNG's bytes start with NUL: the explicit length 5 keeps them,
        // where a plain literal would compare as empty.
        std::string bytes;
    } cases[] = {
        {"a@x", true, std::string("\0\1\2\3\4", 5)},
        {"b@x", true, "GIF89a"},
        {"c@x", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const auto bytes = InlinePartReader::Read(document.message, c.id);
        // ASSERT rather than EXPECT, since the next check dereferences the optional.
        ASSERT_EQ(bytes.has_value(), c.found) << c.id;
        if (c.found) {
            EXPECT_EQ(*bytes, c.bytes) << c.id;
        }
    }
}

TEST(InlinePartReader, MessageWithoutMimePartsHasNone) {
    // The Content-ID matches the id asked for but belongs to the message's own header, which is no
    // MIME part.
    TempFile file("Subject: plain\r\nContent-ID: <a@x>\r\n\r\nbody\r\n");
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    EXPECT_FALSE(InlinePartReader::Read(document.message, "a@x").has_value());
}

}  // namespace
