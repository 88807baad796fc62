// The measure the rendered view takes of a page before laying it out.
#include <gtest/gtest.h>

#include <string>

#include "foundation/utf8.h"
#include "viewer/page_bounds.h"

namespace {

std::u16string Repeat(std::u16string_view piece, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(PageBoundsTest, DepthCountsNestedBlocksOnly) {
    struct Case {
        std::u16string html;
        int depth;
    };
    const Case cases[] = {
        {u"<p>plain <b>bold</b></p>", 0},
        {u"<div><div></div><div><table><tr><td>x</td></tr></table></div></div>", 5},
        {u"<DIV><Div>x</DIV></div>", 2},
        // Closed in turn, siblings do not add up.
        {Repeat(u"<div>x</div>", 1000), 1},
        {Repeat(u"<div>", 300) + Repeat(u"</div>", 300), 300},
        {Repeat(u"<table><tr><td>", 30), 90},
        // Comments, self-closed and unknown tags are not nesting; stray closings stop at zero.
        {u"<!-- <div><div><div> --><div/><divx><span>", 0},
        {u"</div></div><div>", 1},
        {u"<div", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageBounds::Measure(c.html).depth, c.depth)
            << quorlen::ToUtf8(std::u16string_view(c.html).substr(0, 60));
    }
}

TEST(PageBoundsTest, LargeOrDeepPagesExceedTheBounds) {
    EXPECT_FALSE(PageBounds::Measure(u"<p>hello</p>").Exceeded());
    const PageBounds large =
        PageBounds::Measure(std::u16string(PageBounds::kMaxCharacters + 1, u'x'));
    EXPECT_TRUE(large.TooLarge());
    EXPECT_FALSE(large.TooDeep());
    const PageBounds deep = PageBounds::Measure(Repeat(u"<div>", PageBounds::kMaxDepth + 1));
    EXPECT_TRUE(deep.TooDeep());
    EXPECT_FALSE(PageBounds::Measure(Repeat(u"<div>", PageBounds::kMaxDepth)).Exceeded());
}

}  // namespace
