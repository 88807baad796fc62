/*
 * Runs one set of tests over a narrow and a UTF-16 doubly linked string list. A kind type pairs
 * each list with its text type, and the fixture turns ASCII literals into that type, so the test
 * bodies stay the same. The tests add texts, then check the lookups by index and by content as
 * well as the links between the nodes themselves. Clearing and very long lists are covered too.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/string_list.h"
#include "foundation/t_string_list.h"

namespace {

// The two lists behave alike; each test runs on both, with texts made from ASCII.
template <typename List, typename Char>
struct ListKind {
    using ListType = List;
    using Text = std::basic_string<Char>;
    // Copies character by character, which gives the right wide text only for ASCII.
    static Text Make(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }
};

using Narrow = ListKind<CKV_StringList, char>;
using Wide = ListKind<CKV_TStringList, char16_t>;

template <typename Kind>
class StringListTest : public testing::Test {
  protected:
    using List = typename Kind::ListType;
    using Text = typename Kind::Text;
    static Text T(const std::string& ascii) { return Kind::Make(ascii); }
    void Add(List& list, const std::string& ascii) {
        const Text text = T(ascii);
        EXPECT_EQ(list.AddString(text.c_str()), 1);
    }
};

using Kinds = testing::Types<Narrow, Wide>;
// The suite must be registered with its types before the first TYPED_TEST uses it.
TYPED_TEST_SUITE(StringListTest, Kinds);

TYPED_TEST(StringListTest, KeepsOrderAndDuplicatesWithBackLinks) {
    typename TestFixture::List list;
    for (const char* text : {"a", "b", "a"}) {
        this->Add(list, text);
    }
    // A wrong count ends the test here, before the node links below are followed.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.TextAt(0), this->T("a"));
    EXPECT_EQ(list.TextAt(1), this->T("b"));
    EXPECT_EQ(list.TextAt(2), this->T("a"));
    EXPECT_EQ(list.head->previous, nullptr);
    EXPECT_EQ(list.head->next->previous, list.head);
    EXPECT_EQ(list.head->next->next->previous, list.head->next);
    EXPECT_EQ(list.head->next->next->next, nullptr);
    // With "a" stored twice, the search must give the first node.
    EXPECT_EQ(list.Find(this->T("a").c_str()), list.head);
}

TYPED_TEST(StringListTest, IndexOutsideTheListGivesNull) {
    typename TestFixture::List list;
    EXPECT_EQ(list.TextAt(0), nullptr);
    EXPECT_EQ(list.head, nullptr);
    for (const char* text : {"x", "y", "z"}) {
        this->Add(list, text);
    }
    // Three entries have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(list.TextAt(3), nullptr);
    EXPECT_EQ(list.TextAt(-1), nullptr);
}

TYPED_TEST(StringListTest, StoresAnOwnCopyAndEmptyTexts) {
    typename TestFixture::List list;
    auto text = this->T("abc");
    list.AddString(text.c_str());
    // Had the list kept the caller's pointer, the first entry would now read "zbc".
    text[0] = 'z';
    this->Add(list, "");
    EXPECT_EQ(list.TextAt(0), this->T("abc"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.TextAt(1), this->T(""));
}

TYPED_TEST(StringListTest, FindIsExactAndCaseSensitive) {
    typename TestFixture::List list;
    this->Add(list, "X-Mailer");
    this->Add(list, "X-Mailer-Extra");
    EXPECT_EQ(list.Find(this->T("x-mailer").c_str()), nullptr);
    // A beginning of a stored text is no match; nor, in the next check, is a stored text that only
    // begins the wanted one.
    EXPECT_EQ(list.Find(this->T("X-Maile").c_str()), nullptr);
    EXPECT_EQ(list.Find(this->T("X-Mailer-Extra").c_str()), list.head->next);
}

TYPED_TEST(StringListTest, ClearListEmptiesAndTheListGrowsAgain) {
    typename TestFixture::List list;
    this->Add(list, "one");
    this->Add(list, "two");
    EXPECT_EQ(list.ClearList(), 1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.head, nullptr);
    // Adding again shows that no link to a freed node is left: "three" must become the head, and
    // "four" must point back to it.
    this->Add(list, "three");
    this->Add(list, "four");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.TextAt(1), this->T("four"));
    EXPECT_EQ(list.head->next->previous, list.head);
}

// A list as long as a hostile message can make one: appending stays cheap, and destruction
// frees node by node without deep recursion.
TYPED_TEST(StringListTest, ManyEntriesAppendAndDestroy) {
    // Walking the list for each append would take about 45 billion steps at this length, so a lost
    // tail shortcut shows as a very slow test.
    constexpr int kEntries = 300000;
    {
        // The list belongs to the inner block, so its destructor runs within this test.
        auto list = std::make_unique<typename TestFixture::List>();
        const auto text = this->T("Received: x");
        for (int i = 0; i < kEntries; ++i) {
            list->AddString(text.c_str());
        }
        EXPECT_EQ(list->Count(), kEntries);
    }
}

}  // namespace
