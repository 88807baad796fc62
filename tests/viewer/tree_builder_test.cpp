// The structure tree: which items are inserted where, how, and which are expanded.
#include "viewer/tree_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_test_support.h"

namespace {

using Position = TreeSink::Position;
using viewer_test::TempFile;
using viewer_test::TreeRecorder;

// The tests reach the three fixed items by these handles, which holds only while the recorder
// answers 1, 2 and 3 for them. The first test checks each handle against its text.
constexpr TreeSink::Item kAttributes = 1;
constexpr TreeSink::Item kHeaders = 2;
constexpr TreeSink::Item kAttachments = 3;

// Only the recorder outlives this call; the file and the document end with it. The open is checked
// with EXPECT because ASSERT needs a function that returns void, so after a failed open the tree
// is still built and the caller's own checks fail too.
TreeRecorder BuildTree(const std::string& bytes) {
    TempFile file(bytes);
    CQuorlenDoc document;
    EXPECT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    TreeRecorder tree;
    TreeBuilder::OnInitialUpdate(document, tree);
    return tree;
}

TEST(TreeBuilder, NewDocumentGivesExactlyTheThreeFixedItems) {
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    TreeRecorder tree;
    TreeBuilder::OnInitialUpdate(document, tree);
    ASSERT_EQ(tree.inserts.size(), 3u);
    EXPECT_EQ(tree.At(kAttributes).text, u"Message attributes");
    EXPECT_EQ(tree.At(kAttributes).parent, TreeSink::kRoot);
    EXPECT_EQ(tree.At(kHeaders).text, u"Message headers");
    EXPECT_EQ(tree.At(kHeaders).parent, kAttributes);
    EXPECT_EQ(tree.At(kAttachments).text, u"Attachment information");
    EXPECT_EQ(tree.At(kAttachments).parent, kAttributes);
    for (const auto& insert : tree.inserts) {
        EXPECT_EQ(insert.position, Position::Last);
    }
    // The whole list is compared, so a second expanded item, or the same one expanded twice, fails
    // as well.
    EXPECT_EQ(tree.expanded, std::vector<TreeSink::Item>{kAttributes});
}

TEST(TreeBuilder, NamesAreSortedValuesAppendedAndMessageHeadersStaysClosed) {
    TreeRecorder tree =
        BuildTree("Subject: s\r\nReceived: r1\r\nX-Custom: c\r\nReceived: r2\r\n\r\nbody\r\n");
    // The order expected here is that of insertion: sorted by text, Received: would come before
    // Subject:.
    std::vector<TreeSink::Item> names = tree.ChildrenOf(kHeaders);
    ASSERT_EQ(names.size(), 3u);
    // Known types in type order (Subject 6, Received 7), then the custom names.
    EXPECT_EQ(tree.At(names[0]).text, u"Subject:");
    EXPECT_EQ(tree.At(names[1]).text, u"Received:");
    // A custom name is shown with a colon and a space, a known one with the colon alone.
    EXPECT_EQ(tree.At(names[2]).text, u"X-Custom: ");
    for (TreeSink::Item name : names) {
        EXPECT_EQ(tree.At(name).position, Position::Sort);
        EXPECT_TRUE(tree.WasExpanded(name));
        for (TreeSink::Item value : tree.ChildrenOf(name)) {
            EXPECT_EQ(tree.At(value).position, Position::Last);
        }
    }
    // A repeated known field shares one name item but keeps a child for each value, in file order.
    // Custom names differ: their values are joined, as the next test shows.
    std::vector<TreeSink::Item> received = tree.ChildrenOf(names[1]);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(tree.At(received[0]).text, u"r1");
    EXPECT_EQ(tree.At(received[1]).text, u"r2");
    EXPECT_FALSE(tree.WasExpanded(kHeaders));
    EXPECT_TRUE(tree.WasExpanded(kAttributes));
    EXPECT_FALSE(tree.WasExpanded(kAttachments));
}

// A repeated custom name is one item with a value for each field, as a repeated Received is;
// only a folded field's own lines are joined.
TEST(TreeBuilder, SameCustomNameGivesOneValueForEachField) {
    struct Case {
        std::string header;
        std::vector<std::u16string> values;
    };
    const std::vector<Case> cases = {
        {"X-A: one\r\nX-A: two\r\n\tthree\r\n", {u"one", u"two\tthree"}},
        {"Delivered-To: a@example.com\r\nSubject: s\r\nDelivered-To: b@example.com\r\n",
         {u"a@example.com", u"b@example.com"}},
        // Letter case does not part them: both are fields of one name.
        {"Authentication-Results: mx.example;\r\n spf=pass\r\nauthentication-results: "
         "dkim=fail\r\n",
         {u"mx.example; spf=pass", u"dkim=fail"}},
        {"X-B: =?utf-8?Q?caf=C3=A9?=\r\nX-B: =?utf-8?Q?th=C3=A9?=\r\n",
         {u"caf\u00e9", u"th\u00e9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        TreeRecorder tree = BuildTree(c.header + "\r\nbody\r\n");
        std::vector<TreeSink::Item> names = tree.ChildrenOf(kHeaders);
        // The first custom name's values (each letter case of a name is an item of its own).
        ASSERT_FALSE(names.empty());
        const TreeSink::Item name = tree.At(names[0]).text == u"Subject:" ? names.at(1) : names[0];
        std::vector<std::u16string> values;
        for (TreeSink::Item value : tree.ChildrenOf(name)) {
            values.push_back(tree.At(value).text);
        }
        EXPECT_EQ(values, c.values);
    }
}

// A NUL byte in a header value is data: the value shows on past it, read or decoded.
TEST(TreeBuilder, ValuesShowPastANulByte) {
    using namespace std::string_literals;
    TreeRecorder tree =
        BuildTree("Subject: before\0after\r\nX-Word: =?utf-8?Q?caf=C3=A9?=\0tail\r\n\r\nbody\r\n"s);
    std::vector<TreeSink::Item> names = tree.ChildrenOf(kHeaders);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(tree.At(tree.ChildrenOf(names[0])[0]).text, u"before\0after"s);
    EXPECT_EQ(tree.At(tree.ChildrenOf(names[1])[0]).text, u"caf\u00e9\0tail"s);
}

// A folded field is one item, its lines joined; its lines' encoded words decoded line by line,
// a NUL byte on a folded line shown as on a first one.
TEST(TreeBuilder, FoldedKnownFieldIsOneItemOfItsLinesJoined) {
    using namespace std::string_literals;
    TreeRecorder tree = BuildTree(
        "Subject: one\r\n =?utf-8?q?caf=C3=A9?=\r\n\tthree\0four\r\nSubject: two\r\n\r\nbody\r\n"s);
    std::vector<TreeSink::Item> names = tree.ChildrenOf(kHeaders);
    ASSERT_EQ(names.size(), 1u);
    std::vector<TreeSink::Item> values = tree.ChildrenOf(names[0]);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(tree.At(values[0]).text, u"one caf\u00e9\tthree\0four"s);
    EXPECT_EQ(tree.At(values[1]).text, u"two");
}

TEST(TreeBuilder, CustomNameOutsideLatin1KeepsItsOwnValues) {
    // 0x80 is the euro sign in the ANSI code page; the wide name does not go back to the same
    // bytes, and the values must still be those of this name, not of the nameless field.
    TreeRecorder tree = BuildTree(" orphan\r\nX-\x80: mine\r\n\r\n");
    // The first line starts with a space and has no field before it to continue, so it becomes the
    // nameless field and takes the first place.
    std::vector<TreeSink::Item> names = tree.ChildrenOf(kHeaders);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(tree.At(names[1]).text, u"X-\u20ac: ");
    EXPECT_EQ(tree.At(tree.ChildrenOf(names[1])[0]).text, u"mine");
    EXPECT_EQ(tree.At(tree.ChildrenOf(names[0])[0]).text, u" orphan");
}

TEST(TreeBuilder, EncodedWordsShowDecoded) {
    TreeRecorder tree =
        BuildTree("Subject: =?ISO-8859-5?B?tNDe?=\r\nX-Note: =?UTF-8?Q?gr=C3=BC=C3=9Fe?=\r\n\r\n");
    std::vector<TreeSink::Item> names = tree.ChildrenOf(kHeaders);
    // Each word names its own charset, so the two texts come out right only if the ISO-8859-5 of
    // the Subject is not carried over to X-Note, where pairs such as =C3=BC are one UTF-8 letter.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(tree.At(tree.ChildrenOf(names[0])[0]).text, u"\u0414\u0430\u043e");
    EXPECT_EQ(tree.At(tree.ChildrenOf(names[1])[0]).text, u"gr\u00fc\u00dfe");
}

TEST(TreeBuilder, AttachmentsGiveNameThenTypeAndAnExpandedItem) {
    TreeRecorder tree = BuildTree(
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
        "\r\n"
        "--b1\r\n"
        "Content-Type: text/plain\r\n"
        "\r\n"
        "text\r\n"
        "--b1\r\n"
        "Content-Type: application/pdf; name=\"a.pdf\"\r\n"
        "\r\n"
        "pdf\r\n"
        "--b1\r\n"
        "Content-Type: image/gif; name=\"b.gif\"\r\n"
        "\r\n"
        "gif\r\n"
        "--b1--\r\n");
    std::vector<TreeSink::Item> children = tree.ChildrenOf(kAttachments);
    // Two attachments give two items each. The text/plain part has no name and adds none.
    ASSERT_EQ(children.size(), 4u);
    const char16_t* expected[] = {u"a.pdf", u"application/pdf", u"b.gif", u"image/gif"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tree.At(children[i]).text, expected[i]);
        // The four texts are also in alphabetical order, so the texts alone could not tell
        // appending from sorting; this check does.
        EXPECT_EQ(tree.At(children[i]).position, Position::Last);
    }
    // With no attachments the same item stays closed, as the Received test above checks.
    EXPECT_TRUE(tree.WasExpanded(kAttachments));
}

TEST(TreeBuilder, SecondTreeOfTheSameDocumentIsTheSame) {
    TempFile file("Subject: =?UTF-8?B?w6k=?=\r\nX-Y: =?UTF-8?Q?=C3=A8?=\r\n\r\n");
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    TreeRecorder first;
    TreeRecorder second;
    TreeBuilder::OnInitialUpdate(document, first);
    TreeBuilder::OnInitialUpdate(document, second);
    // This has to stop the test on a difference, because the loop indexes both lists by the length
    // of the first.
    ASSERT_EQ(first.inserts.size(), second.inserts.size());
    for (size_t i = 0; i < first.inserts.size(); ++i) {
        EXPECT_EQ(first.inserts[i].text, second.inserts[i].text);
    }
    // A handle from the first tree is used in the second, which works only because both builds
    // insert the same items in the same order.
    TreeSink::Item subject = first.ChildrenOf(kHeaders)[0];
    EXPECT_EQ(second.At(second.ChildrenOf(subject)[0]).text, u"\u00e9");
}

TEST(TreeBuilder, SecondWindowShowsValuesDecodedInAnotherCharsetAsTheFirstDid) {
    // From is decoded from ISO-8859-1 and shown in it; the Subject then records UTF-8 as the
    // message's header charset. A tree built anew would convert From's decoded bytes as UTF-8.
    TempFile file(
        "From: =?ISO-8859-1?Q?Ren=E9e?= <r@example.com>\r\n"
        "Subject: =?UTF-8?B?w6k=?=\r\n\r\n");
    CQuorlenDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
    TreeRecorder first;
    TreeRecorder second;
    TreeBuilder::OnInitialUpdate(document, first);
    TreeBuilder::OnInitialUpdate(document, second);
    ASSERT_EQ(first.inserts.size(), second.inserts.size());
    for (size_t i = 0; i < first.inserts.size(); ++i) {
        EXPECT_EQ(first.inserts[i].text, second.inserts[i].text);
        // Equal parents show that the nesting matches too, not just the texts.
        EXPECT_EQ(first.inserts[i].parent, second.inserts[i].parent);
    }
    TreeSink::Item from = second.ChildrenOf(kHeaders)[0];
    // The byte E9 is a letter in ISO-8859-1 but no complete UTF-8 sequence, so converting it with
    // the Subject's charset would change this text.
    EXPECT_EQ(second.At(second.ChildrenOf(from)[0]).text, u"Ren\u00e9e <r@example.com>");
    EXPECT_EQ(first.expanded, second.expanded);
}

}  // namespace
