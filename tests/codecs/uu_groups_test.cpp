// The vector decoders of uuencoded groups against the scalar one they must always agree with:
// every byte value at every place of the longest line, the writes kept inside their room, and
// whole data lines (a table and random ones) decoded by each form.
#include "codecs/uu_groups.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/uu_format.h"

namespace quorlen::test {
namespace {

// The vector forms this processor runs; each is checked against the scalar one.
std::vector<uu::GroupForm> VectorForms() {
    std::vector<uu::GroupForm> forms;
    for (const auto form : {uu::GroupForm::kSsse3, uu::GroupForm::kAvx2}) {
        if (uu::HasGroupForm(form)) {
            forms.push_back(form);
        }
    }
    return forms;
}

int FormNumber(uu::GroupForm form) {
    return static_cast<int>(form);
}

constexpr char kGuard = '\xEE';

// The groups' bytes; the room past them (the slack the vector forms may store into) is returned
// too, so the caller sees whether anything past the slack was touched.
std::string Groups(const std::string& text, size_t groups, uu::GroupForm form) {
    std::string out(groups * 3 + uu::kGroupSlack + 16, kGuard);
    uu::GroupDecoderFor(form)(text.data(), groups, out.data());
    return out;
}

TEST(UuGroups, EveryByteAtEveryPlaceAgreesWithTheScalarForm) {
    // 96 characters are 24 groups: vector blocks of both widths and a scalar tail. Each place
    // takes every byte value in turn, so every lane sees every value (out-of-range bytes too:
    // the reader hands the decoder whatever the line holds).
    std::string text;
    for (size_t i = 0; i < 96; ++i) {
        text += static_cast<char>(' ' + (i * 7 + 3) % 64);
    }
    for (const uu::GroupForm form : VectorForms()) {
        for (size_t place = 0; place < text.size(); ++place) {
            for (int c = 0; c < 256; ++c) {
                std::string changed = text;
                changed[place] = static_cast<char>(c);
                const std::string expected = Groups(changed, 24, uu::GroupForm::kScalar);
                ASSERT_EQ(Groups(changed, 24, form).substr(0, 72), expected.substr(0, 72))
                    << FormNumber(form) << " place " << place << " byte " << c;
            }
        }
    }
}

TEST(UuGroups, EveryCountStoresInsideItsRoom) {
    std::string text(26 * 4, 'M');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('!' + i % 60);
    }
    for (const uu::GroupForm form : VectorForms()) {
        for (size_t groups = 0; groups <= 26; ++groups) {
            const std::string scalar = Groups(text, groups, uu::GroupForm::kScalar);
            const std::string vector = Groups(text, groups, form);
            EXPECT_EQ(vector.substr(0, groups * 3), scalar.substr(0, groups * 3))
                << FormNumber(form) << " " << groups;
            EXPECT_EQ(vector.substr(groups * 3 + uu::kGroupSlack), std::string(16, kGuard))
                << FormNumber(form) << " " << groups;
        }
    }
}

struct Line {
    bool decoded = false;
    std::string bytes;
    std::vector<int> groupEnds;
};

Line Decode(std::string_view text, uu::GroupForm form) {
    uu::DecodedLine decoded;
    Line line;
    line.decoded = uu::DecodeDataLine(text, decoded, uu::GroupDecoderFor(form));
    for (size_t g = 0; g < decoded.groups; ++g) {
        line.groupEnds.push_back(decoded.groupEnds[g]);
    }
    line.bytes.assign(decoded.bytes,
                      decoded.groups == 0 ? 0 : decoded.groupEnds[decoded.groups - 1]);
    return line;
}

void ExpectSameLine(std::string_view text, uu::GroupForm form, const std::string& what) {
    const Line scalar = Decode(text, uu::GroupForm::kScalar);
    const Line vector = Decode(text, form);
    EXPECT_EQ(vector.decoded, scalar.decoded) << what;
    EXPECT_EQ(vector.bytes, scalar.bytes) << what;
    EXPECT_EQ(vector.groupEnds, scalar.groupEnds) << what;
}

TEST(UuGroups, DataLinesDecodeAlikeInEveryForm) {
    const std::string full = "M" + std::string(60, 'A') + "\r\n";
    const char* table[] = {
        "M86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]045)3\r\n",
        "#86)C\r\n",
        "`\r\n",
        "\r\n",
        "M86)C",                                   // count past the characters: blanks put back
        "!80``  extra characters past the count",  // characters past the count
        "M8\r\n",                                  // one character of sixty
        "_86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]045)386)C9&5F9VAI:FML;6YO<'%R"
        "<W1U=G=X>7I!0D-$\r\n",  // count 63, longer than the 99 characters read
        "M\x80\xFF\x01\x7F",     // bytes outside the alphabet
    };
    for (const uu::GroupForm form : VectorForms()) {
        ExpectSameLine(full, form, "full");
        for (const char* text : table) {
            ExpectSameLine(text, form, text);
        }
    }
}

TEST(UuGroups, RandomLinesDecodeAlikeInEveryForm) {
    std::mt19937 random(20270102);
    for (const uu::GroupForm form : VectorForms()) {
        for (int n = 0; n < 20000; ++n) {
            std::string text(random() % 104, '\0');
            const bool anyByte = random() % 4 == 0;
            for (char& c : text) {
                c = static_cast<char>(anyByte ? random() % 256 : ' ' + random() % 65);
            }
            if (!text.empty() && random() % 2 == 0) {
                text.back() = '\n';
            }
            ExpectSameLine(text, form, "random line " + std::to_string(n));
        }
    }
}

}  // namespace
}  // namespace quorlen::test
