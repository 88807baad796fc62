// The base64 decoder against a plain one written line by line from the rules, on random bodies
// that mix clean lines with white space, padding and stray characters, over sizes that span the
// read blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codecs/mime_encode.h"
#include "foundation/char_tables.h"
#include "mime_test_support.h"

namespace {

bool InAlphabet(char c) {
    return quorlen::kBase64Values[static_cast<uint8_t>(c)] != quorlen::kNotBase64;
}

// The bytes of a group of 2 to 4 characters of the alphabet.
std::string GroupBytes(const std::string& group) {
    uint32_t v[4] = {};
    for (size_t i = 0; i < group.size(); ++i) {
        v[i] = quorlen::kBase64Values[static_cast<uint8_t>(group[i])];
    }
    const char bytes[3] = {static_cast<char>(v[0] << 2 | (v[1] >> 4 & 3)),
                           static_cast<char>(v[1] << 4 | (v[2] >> 2 & 15)),
                           static_cast<char>(v[2] << 6 | (v[3] & 63))};
    return std::string(bytes, group.size() < 2 ? 0 : group.size() - 1);
}

// A line of the alphabet with at most two '=' at its end, a multiple of four long, blanks
// (space, tab, CR) around it aside.
bool IsBase64Line(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    const size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) {
        return false;
    }
    const std::string text = line.substr(first, last - first + 1);
    const size_t pad = text.size() - text.find_last_not_of('=') - 1;
    if (pad > 2 || pad == text.size() || text.size() % 4 != 0) {
        return false;
    }
    for (size_t i = 0; i < text.size() - pad; ++i) {
        if (!InAlphabet(text[i])) {
            return false;
        }
    }
    return true;
}

bool IsBlankLine(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// Line by line: characters outside the alphabet are skipped; '=' ends the data (a last group of
// two or three characters keeps one or two bytes), and the rest of its line; after it the data
// goes on only at a next line that is not blank and is wholly base64; the end of the body keeps
// a last short group too.
std::string PlainDecode(const std::string& body) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = body.find('\n', start);
        lines.push_back(body.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    std::string out;
    std::string group;
    bool padded = false;
    for (const std::string& line : lines) {
        if (padded) {
            if (IsBlankLine(line)) {
                continue;
            }
            if (!IsBase64Line(line)) {
                return out;
            }
            padded = false;
        }
        for (const char c : line) {
            if (c == '=') {
                out += GroupBytes(group);
                group.clear();
                padded = true;
                break;
            }
            if (!InAlphabet(c)) {
                continue;
            }
            group += c;
            if (group.size() == 4) {
                out += GroupBytes(group);
                group.clear();
            }
        }
    }
    return out + GroupBytes(group);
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

// Lines of one length run on without a search for each line end; these shapes break that run
// where a search would find something else.
TEST(MimeBase64Differential, LinesThatDoNotEndWhereTheLineBeforeDid) {
    const std::string a76(76, 'Q');
    const std::string a36(36, 'Q');
    const std::string a39(39, 'Q');
    struct Case {
        const char* why;
        std::string body;
    };
    const Case cases[] = {
        {"two lines as long as one, the first line end hidden inside",
         a76 + "\n" + a76 + "\n" + a36 + "\n" + a39 + "\n" + a76 + "\n"},
        {"CR LF, then LF only", a76 + "\r\n" + a76 + "\r\n" + a76 + "A\n" + a76 + "\n"},
        {"LF only, then CR LF", a76 + "\n" + a76 + "\n" + a76.substr(1) + "\r\n" + a76 + "\n"},
        {"a lone CR where the line end was", a76 + "\r\n" + a76 + "\r\n" + a76 + "\rQ\n" + a76},
        {"a shorter line, then longer ones", a76 + "\n" + a76 + "\n" + "QUJD\n" + a76 + "\n" + a76},
        {"a longer line", a76 + "\n" + a76 + "\n" + a76 + "QUJD\n" + a76 + "\n"},
        {"padding at the guessed line's end",
         a76 + "\n" + a76 + "\n" + a76.substr(2) + "==\n" + a76},
        {"a character outside the alphabet in a guessed line",
         a76 + "\r\n" + a76 + "\r\n" + a36 + "*" + a39 + "\r\n" + a76 + "\r\n"},
        {"the last line without its end", a76 + "\n" + a76 + "\n" + a76},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extract(c.body), PlainDecode(c.body)) << c.why;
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
            const bool unclean = !InAlphabet(static_cast<char>(c));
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
