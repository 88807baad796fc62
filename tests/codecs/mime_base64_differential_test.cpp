// The base64 decoder against a plain one written from the rules, on random bodies that mix clean
// lines with white space, padding and stray characters, over sizes that span the read blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "codecs/mime_encode.h"
#include "foundation/char_tables.h"
#include "mime_test_support.h"

namespace {

// White space (CR, LF, space) is skipped; every other character, stray ones included, fills a
// group of four; '=' third keeps one byte of the group, '=' fourth two; an incomplete last
// group gives nothing.
std::string PlainDecode(const std::string& body) {
    std::string out;
    std::string group;
    for (const char c : body) {
        if (c == '\r' || c == '\n' || c == ' ') {
            continue;
        }
        group += c;
        if (group.size() < 4) {
            continue;
        }
        uint32_t v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = quorlen::kBase64Values[static_cast<uint8_t>(group[i])];
        }
        const char bytes[3] = {static_cast<char>(v[0] << 2 | (v[1] >> 4 & 3)),
                               static_cast<char>(v[1] << 4 | (v[2] >> 2 & 15)),
                               static_cast<char>(v[2] << 6 | (v[3] & 63))};
        const size_t keep = group[2] == '=' ? 1 : group[3] == '=' ? 2 : 3;
        out.append(bytes, keep);
        group.clear();
    }
    return out;
}

// Mostly 76-character lines of the alphabet; `noise` in 1000 of the characters are replaced by
// one of the characters that need the careful rules.
std::string RandomBody(std::mt19937& random, size_t size, int noise) {
    static constexpr char kAwkward[] = {'\r', '\n', ' ', '=', '\t', '*', '-', '\x80', '\xFF', '.'};
    std::uniform_int_distribution<int> letter(0, 63);
    std::uniform_int_distribution<int> permille(0, 999);
    std::uniform_int_distribution<size_t> awkward(0, sizeof kAwkward - 1);
    std::string body;
    while (body.size() < size) {
        for (int i = 0; i < 76; ++i) {
            body += permille(random) < noise ? kAwkward[awkward(random)]
                                             : quorlen::kBase64Alphabet[letter(random)];
        }
        body += "\r\n";
    }
    body.resize(size);
    return body;
}

std::string Extract(const std::string& body) {
    mimetest::Scanned scanned(
        "MIME-Version: 1.0\r\nContent-Type: application/octet-stream\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        body);
    EXPECT_EQ(scanned.result, 0);
    mimetest::Sink sink;
    EXPECT_EQ(scanned.codec.ExtractAttachment(0, &sink, 0), 0);
    return sink.bytes;
}

TEST(MimeBase64Differential, RandomBodiesDecodeAsThePlainRulesSay) {
    std::mt19937 random(20261222);
    struct Case {
        size_t size;
        int noise;
    };
    // Sizes around the decoder's read block (128 pieces of 511 bytes), so that groups span it.
    const Case cases[] = {{1, 0},      {3, 0},      {5, 500},     {77, 0},
                          {78, 0},     {1000, 0},   {1000, 5},    {1000, 100},
                          {1000, 900}, {65407, 3},  {65408, 0},   {65409, 20},
                          {65411, 0},  {200000, 1}, {200000, 50}, {300001, 0}};
    for (const Case& c : cases) {
        for (int trial = 0; trial < 4; ++trial) {
            const std::string body = RandomBody(random, c.size, c.noise);
            ASSERT_EQ(Extract(body), PlainDecode(body))
                << "size " << c.size << ", noise " << c.noise << ", trial " << trial;
        }
    }
}

TEST(MimeBase64Differential, CleanGroupDecoderMatchesTheGroupRuleForEveryCharacter) {
    // Every character in every place of a group, the others fixed: the whole-group decoder
    // either refuses the group or gives the group rule's three bytes.
    for (int place = 0; place < 4; ++place) {
        for (int c = 0; c < 256; ++c) {
            char group[4] = {'Q', 'U', 'J', 'D'};
            group[place] = static_cast<char>(c);
            uint8_t fast[3] = {};
            uint8_t plain[3] = {};
            const size_t taken = quorlen::DecodeCleanBase64Groups(group, 4, fast);
            const int kept = quorlen::DecodeBase64Group(group, plain);
            const bool unclean = c == '\r' || c == '\n' || c == ' ' || c == '=';
            EXPECT_EQ(taken, unclean ? 0u : 4u) << place << " " << c;
            if (!unclean) {
                EXPECT_EQ(kept, 3);
                EXPECT_EQ(std::string(fast, fast + 3), std::string(plain, plain + 3))
                    << place << " " << c;
            }
        }
    }
}

}  // namespace
