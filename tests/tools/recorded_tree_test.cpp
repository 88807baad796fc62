// The recorded tree works out its order when printed; it must print what inserting each item
// in turn into its place would, and escape exactly the units that need it.
#include "tools/recorded_tree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <vector>

#include "foundation/utf8.h"

namespace {

using Position = TreeSink::Position;

// The tree built the plain way: each item put in its place among its siblings at once.
class EagerTree {
  public:
    EagerTree() : nodes_(1) {}

    void Insert(std::u16string text, size_t parent, Position position) {
        const size_t item = nodes_.size();
        nodes_.push_back({std::move(text), {}, false});
        std::vector<size_t>& siblings = nodes_[parent].children;
        auto at = siblings.end();
        if (position == Position::Sort) {
            at = std::find_if(siblings.begin(), siblings.end(), [&](size_t sibling) {
                return TreeSink::CompareIgnoringCase(nodes_[sibling].text, nodes_[item].text) > 0;
            });
        }
        siblings.insert(at, item);
    }
    void Expand(size_t item) { nodes_[item].expanded = true; }

    std::string Render() const {
        std::string out;
        RenderChildren(0, 0, out);
        return out;
    }

  private:
    struct Node {
        std::u16string text;
        std::vector<size_t> children;
        bool expanded;
    };
    void RenderChildren(size_t parent, size_t level, std::string& out) const {
        for (size_t child : nodes_[parent].children) {
            out.append(2 * level, ' ');
            out.append(nodes_[child].expanded ? "+ " : "- ");
            dump::AppendEscapedUtf8(nodes_[child].text, out);
            out.push_back('\n');
            RenderChildren(child, level + 1, out);
        }
    }
    std::vector<Node> nodes_;
};

// Texts that compare equal ignoring case, and that differ only past a common start, so that
// the stable order of equals and the place among greater ones both show.
const std::u16string kTexts[] = {u"a",       u"A",       u"b",        u"B",       u"ab",
                                 u"aB",      u"",        u"\u00C9",   u"\u00E9",  u"z",
                                 u"Subject", u"subject", u"X-Mailer", u"x-mailer"};

TEST(RecordedTreeTest, PrintsTheOrderOfInsertingEachInTurn) {
    std::mt19937 random(20261225);
    for (int round = 0; round < 300; ++round) {
        dump::RecordedTree recorded;
        EagerTree eager;
        // Some rounds are all sorted insertions, some mostly in order, some mixed.
        const uint32_t lastEvery = round % 3 == 0 ? 0 : 2 + round % 7;
        const size_t items = 1 + random() % 60;
        for (size_t item = 1; item <= items; ++item) {
            // Most items go under a few parents, so that siblings are many.
            const size_t parent =
                random() % 3 == 0 ? random() % item : random() % std::min<size_t>(item, 3);
            const Position position =
                lastEvery != 0 && random() % lastEvery == 0 ? Position::Last : Position::Sort;
            const std::u16string& text = kTexts[random() % std::size(kTexts)];
            ASSERT_EQ(recorded.InsertItem(text, static_cast<TreeSink::Item>(parent), position),
                      static_cast<TreeSink::Item>(item));
            eager.Insert(text, parent, position);
            if (random() % 4 == 0) {
                const size_t expanded = 1 + random() % item;
                recorded.Expand(static_cast<TreeSink::Item>(expanded));
                eager.Expand(expanded);
            }
        }
        ASSERT_EQ(recorded.Render(), eager.Render()) << "round " << round;
    }
}

// Hundreds of siblings under one parent, so that the order is worked out by splitting them
// many times: short texts over few units, with long shared starts, many equal ignoring case,
// and shapes that split unevenly (runs in order, in reverse, all alike).
TEST(RecordedTreeTest, ManySiblingsPrintTheOrderOfInsertingEachInTurn) {
    const char16_t units[] = {u'a', u'A', u'b', u'B', 0x00C9, 0x00E9, u'-'};
    std::mt19937 random(1225);
    for (int round = 0; round < 40; ++round) {
        dump::RecordedTree recorded;
        EagerTree eager;
        const size_t siblings = 100 + random() % 700;
        const std::u16string start = round % 2 == 0 ? u"" : u"X-Header-";
        for (size_t item = 1; item <= siblings; ++item) {
            std::u16string text = start;
            switch (round % 4) {
                case 0:  // random
                    for (size_t n = random() % 7; n > 0; --n) {
                        text.push_back(units[random() % std::size(units)]);
                    }
                    break;
                case 1:  // in order, with a few alike
                    text += std::u16string(item / 3, u'a');
                    break;
                case 2:  // in reverse
                    text.push_back(static_cast<char16_t>(0x4000 - item));
                    break;
                default:  // all alike but for case
                    text += random() % 2 == 0 ? u"same" : u"SAME";
                    break;
            }
            const Position position =
                round % 5 == 4 && random() % 9 == 0 ? Position::Last : Position::Sort;
            recorded.InsertItem(text, TreeSink::kRoot, position);
            eager.Insert(text, 0, position);
        }
        ASSERT_EQ(recorded.Render(), eager.Render()) << "round " << round;
    }
}

TEST(RecordedTreeTest, UnknownParentsAndItemsAndPieces) {
    dump::RecordedTree recorded;
    const TreeSink::Item first = recorded.InsertItem(u"first", TreeSink::kRoot, Position::Last);
    recorded.InsertItem(u"orphan", 99, Position::Last);  // an unknown parent is the root
    recorded.InsertItem(u"child", first, Position::Sort);
    recorded.Expand(first);
    recorded.Expand(-4);
    recorded.Expand(1000);
    EXPECT_EQ(recorded.Render(), "+ first\n  - child\n- orphan\n");
    std::string pieces;
    recorded.RenderTo([&pieces](std::string_view piece) { pieces.append(piece); });
    EXPECT_EQ(pieces, recorded.Render());
}

// The escaping the slow way: every unit that needs an escape gets it, and the runs between
// are written as UTF-8.
std::string EscapedOneByOne(std::u16string_view text) {
    std::string out;
    size_t run = 0;
    auto flush = [&](size_t end) { quorlen::AppendUtf8(text.substr(run, end - run), out); };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char* escape = c == u'\r'   ? "\\r"
                             : c == u'\n' ? "\\n"
                             : c == u'\\' ? "\\\\"
                                          : nullptr;
        char hex[16] = {};
        if (escape == nullptr && ((c < 0x20 && c != u'\t') || c == 0x7F)) {
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            escape = hex;
        } else if (escape == nullptr && c >= 0x80 && c <= 0x9F) {
            std::snprintf(hex, sizeof hex, "\\u{%04X}", static_cast<unsigned>(c));
            escape = hex;
        }
        if (escape != nullptr) {
            flush(i);
            out.append(escape);
            run = i + 1;
        }
    }
    flush(text.size());
    return out;
}

// A text of megabytes goes out in pieces of bounded size, not as one copy of its own, and reads
// back the same: a surrogate pair or an escape on a piece's edge stays whole.
TEST(RecordedTreeTest, ALongTextGoesOutInBoundedPiecesUnchanged) {
    for (size_t pairAt : {size_t{32 * 1024 - 1}, size_t{32 * 1024}, size_t{64 * 1024 - 1}}) {
        SCOPED_TRACE(pairAt);
        std::u16string text(3 * 1024 * 1024, u'a');
        text[pairAt] = 0xD83D;
        text[pairAt + 1] = 0xDE00;
        text[pairAt + 2] = u'\n';
        text[text.size() / 2] = 0x9B;
        dump::RecordedTree recorded;
        recorded.InsertItem(text, TreeSink::kRoot, Position::Last);
        std::string pieces;
        size_t largest = 0;
        recorded.RenderTo([&](std::string_view piece) {
            pieces.append(piece);
            largest = std::max(largest, piece.size());
        });
        EXPECT_TRUE(pieces == "- " + EscapedOneByOne(text) + "\n");
        EXPECT_LE(largest, size_t{1} << 20);
    }
}

TEST(RecordedTreeTest, EscapesExactlyTheUnitsThatNeedIt) {
    const std::u16string plain[] = {u"",
                                    u"abcd",
                                    u"Subject: Hello there",
                                    u"tab\there",
                                    u"caf\u00E9 \u65E5\u672C",
                                    u"\U0001F600 smile"};
    for (const std::u16string& text : plain) {
        EXPECT_EQ(
            [&] {
                std::string out;
                dump::AppendEscapedUtf8(text, out);
                return out;
            }(),
            EscapedOneByOne(text));
    }
    // Every awkward unit at every place of a text a few units long, across the runs of four
    // that are tested at once.
    const char16_t awkward[] = {u'\\', u'\r', u'\n', u'\t', 0x00,  0x1F,   u' ',   u'~',  0x7F,
                                0x80,  0x9F,  0xA0,  0xFF,  0x100, 0xD83D, 0xDE00, 0xFFFF};
    for (char16_t unit : awkward) {
        for (size_t length = 1; length <= 9; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::u16string text(length, u'm');
                text[at] = unit;
                std::string out = "kept:";
                dump::AppendEscapedUtf8(text, out);
                ASSERT_EQ(out, "kept:" + EscapedOneByOne(text))
                    << static_cast<unsigned>(unit) << " at " << at << " of " << length;
            }
        }
    }
}

}  // namespace
