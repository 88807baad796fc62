// The vector decoder of clean base64 groups against the scalar one it must always agree with:
// every character at every place of a vector block, and whole bodies through Base64Decoder fed
// in random pieces.
#include "codecs/base64_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codecs/base64_decoder.h"
#include "foundation/char_tables.h"

namespace quorlen::test {
namespace {

struct Decoded {
    size_t taken;
    std::string bytes;
};

Decoded Groups(const std::string& text, codecs::Base64Groups form) {
    std::vector<uint8_t> out(text.size() / 4 * 3 + 1, 0xEE);
    const size_t taken = codecs::GroupDecoderFor(form)(text.data(), text.size(), out.data());
    return {taken, std::string(out.begin(), out.begin() + static_cast<long>(taken / 4 * 3))};
}

// The vector forms this processor runs; each is checked against the scalar one.
std::vector<codecs::Base64Groups> VectorForms() {
    std::vector<codecs::Base64Groups> forms;
    for (const auto form : {codecs::Base64Groups::kSsse3, codecs::Base64Groups::kAvx2}) {
        if (codecs::HasBase64Form(form)) {
            forms.push_back(form);
        }
    }
    return forms;
}

int FormNumber(codecs::Base64Groups form) {
    return static_cast<int>(form);
}

std::string CleanRun(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kBase64Alphabet[(i * 7 + 3) % 64];
    }
    return text;
}

TEST(Base64Groups, EveryCharacterAtEveryPlaceOfABlockAgrees) {
    // 96 characters hold two or three vector blocks and a scalar tail; one character is
    // replaced in turn at each place, so every lane of every block sees every byte value.
    const std::string clean = CleanRun(96);
    for (const codecs::Base64Groups form : VectorForms()) {
        for (size_t place = 0; place < clean.size(); ++place) {
            for (int c = 0; c < 256; ++c) {
                std::string text = clean;
                text[place] = static_cast<char>(c);
                const Decoded vector = Groups(text, form);
                const Decoded scalar = Groups(text, codecs::Base64Groups::kScalar);
                ASSERT_EQ(vector.taken, scalar.taken)
                    << "form " << FormNumber(form) << ", place " << place << ", byte " << c;
                ASSERT_EQ(vector.bytes, scalar.bytes)
                    << "form " << FormNumber(form) << ", place " << place << ", byte " << c;
            }
        }
    }
}

TEST(Base64Groups, EveryLengthAgreesAndNeverWritesPastTheRoom) {
    for (const codecs::Base64Groups form : VectorForms()) {
        for (size_t size = 0; size <= 200; ++size) {
            const std::string text = CleanRun(size);
            std::vector<uint8_t> out(size / 4 * 3 + 16, 0xEE);
            const size_t taken =
                codecs::GroupDecoderFor(form)(text.data(), text.size(), out.data());
            EXPECT_EQ(taken, size / 4 * 4) << size;
            EXPECT_EQ(Groups(text, form).bytes, Groups(text, codecs::Base64Groups::kScalar).bytes)
                << size;
            for (size_t i = size / 4 * 3; i < out.size(); ++i) {
                ASSERT_EQ(out[i], 0xEE)
                    << "form " << FormNumber(form) << ", size " << size << " wrote byte " << i;
            }
        }
    }
}

std::string Decode(const std::string& body, codecs::Base64Groups groups,
                   const std::vector<size_t>& cuts) {
    codecs::Base64Decoder decoder(groups);
    std::string out;
    size_t at = 0;
    for (const size_t cut : cuts) {
        if (cut > at && cut < body.size()) {
            decoder.Feed(std::string_view(body).substr(at, cut - at), out);
            at = cut;
        }
    }
    decoder.Feed(std::string_view(body).substr(at), out);
    decoder.Finish(out);
    return out;
}

struct BodyCase {
    const char* label;
    std::string body;
};

TEST(Base64Groups, BodiesDecodeTheSameWithEitherForm) {
    const std::string line = CleanRun(76) + "\r\n";
    const BodyCase cases[] = {
        {"clean lines", line + line + line},
        {"stray characters inside lines", CleanRun(40) + "*\x80 " + CleanRun(36) + "\r\n" + line},
        {"padding in the middle, then more base64", CleanRun(70) + "==\r\n" + line},
        {"padding in the middle, then a footer", line + "QQ==\r\n-- \r\nfooter\r\n" + line},
        {"padding, a blank line, more base64", line + "QUI=\r\n\r\n" + line},
        {"an unpadded last group of three", line + CleanRun(43)},
        {"an unpadded last group of two", line + CleanRun(42)},
        {"one character left over", line + CleanRun(41)},
        {"no line ends", CleanRun(4001)},
        {"bare LF line ends", CleanRun(76) + "\n" + CleanRun(76) + "\n"},
        {"long lines", CleanRun(1000) + "\r\n" + CleanRun(999) + "\r\n"},
    };
    for (const BodyCase& c : cases) {
        const std::vector<size_t> whole;
        const std::vector<size_t> pieces = {1, 33, 45, 77, 78, 100, 160, 1001};
        const std::string scalar = Decode(c.body, codecs::Base64Groups::kScalar, whole);
        for (const codecs::Base64Groups form : VectorForms()) {
            EXPECT_EQ(Decode(c.body, form, whole), scalar)
                << c.label << ", form " << FormNumber(form);
            EXPECT_EQ(Decode(c.body, form, pieces), scalar)
                << c.label << ", form " << FormNumber(form);
        }
    }
}

// Lines of random length of the alphabet, each character now and then one that needs the careful
// rules: line ends, blanks, padding, junk, 8-bit bytes.
std::string RandomBody(std::mt19937& random, size_t lines, int noise) {
    static constexpr char kAwkward[] = {'\r', '\n', ' ', '=', '\t', '*', '-', '\x80', '\xFF', '\0'};
    std::uniform_int_distribution<int> letter(0, 63);
    std::uniform_int_distribution<int> permille(0, 999);
    std::uniform_int_distribution<size_t> awkward(0, sizeof kAwkward - 1);
    std::uniform_int_distribution<int> length(0, 200);
    std::string body;
    for (size_t n = 0; n < lines; ++n) {
        const int size = length(random);
        for (int i = 0; i < size; ++i) {
            body += permille(random) < noise ? kAwkward[awkward(random)]
                                             : kBase64Alphabet[letter(random)];
        }
        body += n % 3 == 0 ? "\n" : "\r\n";
    }
    return body;
}

TEST(Base64Groups, RandomBodiesInRandomPiecesDecodeTheSameWithEitherForm) {
    std::mt19937 random(20270102);
    for (const int noise : {0, 2, 10, 50, 300}) {
        for (int trial = 0; trial < 40; ++trial) {
            const std::string body = RandomBody(random, 60, noise);
            std::uniform_int_distribution<size_t> where(0, body.size());
            std::vector<size_t> cuts(8);
            for (size_t& cut : cuts) {
                cut = where(random);
            }
            std::sort(cuts.begin(), cuts.end());
            const std::string scalar = Decode(body, codecs::Base64Groups::kScalar, {});
            for (const codecs::Base64Groups form : VectorForms()) {
                ASSERT_EQ(Decode(body, form, cuts), scalar)
                    << "form " << FormNumber(form) << ", noise " << noise << ", trial " << trial;
            }
        }
    }
}

}  // namespace
}  // namespace quorlen::test
