// Containers as subtrees of the structure tree: what an attached message, a winmail.dat, an
// Outlook item and an S/MIME wrapper hold is listed below the attachment, to any depth, each
// file marked with the exact bytes it was carried with; hostile nesting stays bounded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/digest.h"
#include "foundation/utf8.h"
#include "tests/containers/container_messages.h"
#include "tests/containers/msg_writer.h"
#include "tests/containers/smime_fixture.h"
#include "tests/containers/tnef_writer.h"
#include "viewer/tree_builder.h"
#include "viewer_test_support.h"

namespace {

using quorlen::test::BinaryBytes;
using quorlen::test::Forwarded;
using quorlen::test::MessageWithAttachment;
using Item = TreeSink::Item;

// The tree as built, with the marks that tie items to the document's inner files.
struct MarkingTree : viewer_test::TreeRecorder {
    std::map<Item, uint32_t> marks;
    void MarkFile(Item item, uint32_t file) override { marks[item] = file; }

    std::string Text(Item item) const { return quorlen::ToUtf8(At(item).text); }
    // The first item of `text`; 0 when there is none.
    Item Find(std::string_view text) const {
        for (size_t i = 0; i < inserts.size(); ++i) {
            if (quorlen::ToUtf8(inserts[i].text) == text) {
                return static_cast<Item>(i + 1);
            }
        }
        return 0;
    }
    // The texts from the top of the tree down to `item`.
    std::vector<std::string> PathOf(Item item) const {
        std::vector<std::string> path;
        for (; item != TreeSink::kRoot; item = At(item).parent) {
            path.insert(path.begin(), Text(item));
        }
        return path;
    }
    std::vector<std::string> ChildTexts(Item parent) const {
        std::vector<std::string> texts;
        for (Item child : ChildrenOf(parent)) {
            texts.push_back(Text(child));
        }
        return texts;
    }
};

struct Built {
    viewer_test::TempFile file;
    CQuorlenDoc document;
    MarkingTree tree;
    explicit Built(const std::string& bytes) : file(bytes) {
        EXPECT_TRUE(document.OnOpenDocument(file.WidePath().c_str(), nullptr));
        TreeBuilder::OnInitialUpdate(document, tree);
    }
    // The inner file the item of `text` stands for; null when it stands for none.
    const InnerFile* FileOf(std::string_view text) const {
        const auto mark = tree.marks.find(tree.Find(text));
        return mark == tree.marks.end() ? nullptr : &document.innerFiles.at(mark->second);
    }
};

std::string Sha256(std::string_view bytes) {
    return quorlen::Digest::HexOf(quorlen::DigestKind::Sha256, bytes);
}

// A forward of a forward of a forward whose innermost part is a winmail.dat: every file inside
// it is in the tree under its long name, below the messages it came through, and keeps the
// very bytes it was sent with.
TEST(ContainerTree, ThreeLevelForwardListsEveryFileOfTheInnermostWinmail) {
    const std::string pdf = BinaryBytes(12345);
    const std::string doc = BinaryBytes(777);
    quorlen::test::TnefWriter winmail;
    winmail.Attachment("REPORT~1.PDF", pdf, "Report with a long name.pdf")
        .Attachment("MINUTE~1.DOC", doc, "Minutes of the meeting.docx", true);
    const Built built(Forwarded(
        MessageWithAttachment("Inner", "application/ms-tnef", "winmail.dat", winmail.Bytes()), 3));

    // The outermost message's own attachment is Fwd 2, unnamed as the library lists it; the
    // messages inside it are named by their subjects.
    const Item report = built.tree.Find("Report with a long name.pdf");
    ASSERT_NE(report, 0);
    EXPECT_EQ(
        built.tree.PathOf(report),
        (std::vector<std::string>{"Message attributes", "Attachment information", "", "Fwd 3.eml",
                                  "Inner.eml", "winmail.dat", "Report with a long name.pdf"}));
    const struct {
        const char* name;
        const std::string& bytes;
    } expected[] = {{"Report with a long name.pdf", pdf}, {"Minutes of the meeting.docx", doc}};
    for (const auto& file : expected) {
        const InnerFile* inner = built.FileOf(file.name);
        ASSERT_NE(inner, nullptr) << file.name;
        EXPECT_EQ(inner->name, file.name);
        EXPECT_EQ(Sha256(inner->bytes), Sha256(file.bytes)) << file.name;
    }
    // The name item and the type item after it stand for the same file, as an attachment's do.
    EXPECT_EQ(built.tree.marks.at(report), built.tree.marks.at(report + 1));
    // The two files share their container; the message that carries the winmail.dat has
    // another.
    EXPECT_EQ(built.FileOf("Report with a long name.pdf")->group,
              built.FileOf("Minutes of the meeting.docx")->group);
    EXPECT_NE(built.FileOf("winmail.dat")->group,
              built.FileOf("Report with a long name.pdf")->group);
    // Each container is open, so that its files show at once.
    EXPECT_TRUE(built.tree.WasExpanded(built.tree.Find("winmail.dat")));
    EXPECT_TRUE(built.tree.WasExpanded(built.tree.Find("Fwd 3.eml")));
}

// 2027-01-01 10:00:00 UTC as a FILETIME.
constexpr uint64_t kNewYear = 116444736000000000ULL + 1798797600ULL * 10000000ULL;

// An Outlook item attached to a message: its sender, recipients, date and subject, its bodies,
// its files, and the item attached to it, nested.
TEST(ContainerTree, AttachedOutlookItemShowsHeadersBodiesFilesAndItsOwnItem) {
    quorlen::test::MsgWriter::Node item;
    item.Unicode(0x001A, "IPM.Note")
        .Unicode(0x0037, "Quarterly figures")
        .Unicode(0x0C1A, "Olga Organizer")
        .Unicode(0x5D01, "olga@example.org")
        .Unicode(0x1000, "The figures are attached.\r\n")
        .Long(0x3FDE, 65001)
        .Time(0x0039, kNewYear);
    quorlen::test::MsgWriter::Node to;
    to.Unicode(0x3001, "Bob Reader").Unicode(0x39FE, "bob@example.com").Long(0x0C15, 1);
    quorlen::test::MsgWriter::Node cc;
    cc.Unicode(0x3001, "Carol").Unicode(0x39FE, "carol@example.com").Long(0x0C15, 2);
    item.recipients = {to, cc};
    const std::string sheet = BinaryBytes(9000);
    quorlen::test::MsgWriter::Node file;
    file.Unicode(0x3707, "Figures for the board.xlsx").Binary(0x3701, sheet).Long(0x3705, 1);
    quorlen::test::MsgWriter::Node inner;
    inner.Unicode(0x001A, "IPM.Note")
        .Unicode(0x0037, "The earlier message")
        .Unicode(0x1000, "Earlier text.\r\n");
    quorlen::test::MsgWriter::Node attachedItem;
    attachedItem.Long(0x3705, 5);
    attachedItem.embedded = {inner};
    item.attachments = {file, attachedItem};
    const Built built(MessageWithAttachment("Item", "application/vnd.ms-outlook", "figures.msg",
                                            quorlen::test::MsgWriter::Write(item)));

    const Item msg = built.tree.Find("figures.msg");
    ASSERT_NE(msg, 0);
    const std::vector<std::string> children = built.tree.ChildTexts(msg);
    const std::vector<std::string> facts(children.begin(), children.begin() + 5);
    EXPECT_EQ(facts, (std::vector<std::string>{
                         "From: Olga Organizer <olga@example.org>",
                         "To: Bob Reader <bob@example.com>", "Cc: Carol <carol@example.com>",
                         "Sent: 2027-01-01T10:00:00Z", "Subject: Quarterly figures"}));
    ASSERT_NE(built.FileOf("body.txt"), nullptr);
    EXPECT_EQ(built.FileOf("body.txt")->bytes, "The figures are attached.\r\n");
    ASSERT_NE(built.FileOf("Figures for the board.xlsx"), nullptr);
    EXPECT_EQ(Sha256(built.FileOf("Figures for the board.xlsx")->bytes), Sha256(sheet));
    const Item earlier = built.tree.Find("The earlier message.eml");
    ASSERT_NE(earlier, 0);
    EXPECT_EQ(built.tree.At(earlier).parent, msg);
    EXPECT_EQ(built.FileOf("The earlier message.eml")->type, "message/rfc822");
    const std::vector<std::string> nested = built.tree.ChildTexts(earlier);
    EXPECT_NE(std::find(nested.begin(), nested.end(), "Subject: The earlier message"),
              nested.end());
}

// An opaque signed message attached to another: the statement of its signature, and the
// message it carries with that message's own attachment.
TEST(ContainerTree, OpaqueSignedAttachmentShowsItsStatementAndContent) {
    const std::string data = BinaryBytes(500);
    const std::string content =
        MessageWithAttachment("Signed inside", "application/octet-stream", "data.bin", data);
    const quorlen::test::SmimeSigner signer;
    const Built built(MessageWithAttachment("Outer",
                                            "application/pkcs7-mime; smime-type=signed-data",
                                            "smime.p7m", signer.Sign(content, true)));

    const Item wrapper = built.tree.Find("smime.p7m");
    ASSERT_NE(wrapper, 0);
    const std::vector<std::string> children = built.tree.ChildTexts(wrapper);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_NE(children[0].find("Signer Test"), std::string::npos) << children[0];
    EXPECT_EQ(children[1], "signed message.eml");
    ASSERT_NE(built.FileOf("data.bin"), nullptr);
    EXPECT_EQ(Sha256(built.FileOf("data.bin")->bytes), Sha256(data));
    EXPECT_EQ(built.tree.PathOf(built.tree.Find("data.bin")).at(3), "signed message.eml");
}

// A file only named like a container holds nothing; a nesting deeper than the tree opens ends
// at that depth; a second window shows the same marks without listing the files again.
TEST(ContainerTree, MislabelledAndDeepContainersStayBounded) {
    {
        const Built built(MessageWithAttachment("Not TNEF", "application/octet-stream",
                                                "winmail.dat", "no TNEF signature here"));
        EXPECT_TRUE(built.tree.ChildrenOf(built.tree.Find("winmail.dat")).empty());
        EXPECT_TRUE(built.document.innerFiles.empty());
    }
    {
        const Built built(
            Forwarded(MessageWithAttachment("Deepest", "text/plain", "x.txt", "x"), 200));
        size_t deepest = 0;
        for (size_t i = 1; i <= built.tree.inserts.size(); ++i) {
            deepest = std::max(deepest, built.tree.PathOf(static_cast<Item>(i)).size());
        }
        // Attributes, the group, the attachment, then one level per container opened.
        EXPECT_LE(deepest, 3u + ContainerItems::kMaxDepth + 1);
        EXPECT_EQ(built.tree.Find("x.txt"), 0);
    }
    {
        quorlen::test::TnefWriter winmail;
        winmail.Attachment("A.TXT", "alpha", "alpha.txt");
        Built built(
            MessageWithAttachment("Twice", "application/ms-tnef", "winmail.dat", winmail.Bytes()));
        MarkingTree second;
        TreeBuilder::OnInitialUpdate(built.document, second);
        EXPECT_EQ(second.marks, built.tree.marks);
        EXPECT_EQ(built.document.innerFiles.size(), 1u);
    }
}

}  // namespace
