// The order of sorted insertion that every tree sink shares.
#include "viewer/tree_sink.h"

#include <gtest/gtest.h>

namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(TreeSinkOrder, ComparesIgnoringCase) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    const Case cases[] = {
        {u"Subject:", u"subject:", 0},
        {u"X-Tag: ", u"x-tag: ", 0},
        {u"", u"Date:", -1},             // the empty custom name sorts first
        {u"Date:", u"Date: ", -1},       // a prefix sorts before
        {u"CC:", u"Content-Type:", -1},  // ':' sorts before letters
        {u"X_A", u"XB", -1},             // letters fold to small letters, past '_'
        {u"\u00c9t\u00e9", u"\u00e9T\u00c9", 0},
        {u"Zebra", u"apple", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.sign));
        EXPECT_EQ(Sign(TreeSink::CompareIgnoringCase(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(TreeSink::CompareIgnoringCase(c.b, c.a)), -c.sign);
    }
}

}  // namespace
