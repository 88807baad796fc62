// Attachments out of a message: the tagged tree items, Save As and Save All with the bytes and
// names of quorlen-dump --extract, Open through the desktop from a private folder, the
// context menu, and an attached message in its own window.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "viewer/attachment_extractor.h"
#include "viewer/qt/attachment_commands.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"
#include "viewer/tree_builder.h"

namespace shell_test {
namespace {

class AttachmentsTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        Start({FixturePath("attachments.eml")});
        ASSERT_NE(Active(), nullptr);
        app_->Attachments().openUrl = [this](const QUrl& url) {
            opened_ << url;
            return true;
        };
    }

    CKV_Msg& Message() { return Active()->Document().document.message; }

    // What quorlen-dump --extract writes for the message, by attachment index.
    QList<QByteArray> ExtractedBytes() {
        const QString folder = TempPath("extracted");
        AttachmentExtractor extractor(folder.toStdString(), std::nullopt);
        QList<QByteArray> bytes;
        CKV_Encode* codec = TreeBuilder::AttachmentCodec(Message());
        for (int32_t i = 0; i < codec->AttachmentCount(); ++i) {
            const QString line =
                QString::fromStdString(extractor.Extract(*codec, i).line).trimmed();
            bytes << ReadBytes(line.section(' ', 3));
        }
        return bytes;
    }

    QTreeWidgetItem* AttachmentGroup(CChildFrame* frame) {
        return frame->LeftView()->topLevelItem(0)->child(1);
    }

    QList<QUrl> opened_;
};

// Name and type items both know their attachment, in the first window and in a second one,
// whose tree is replayed; the other items know none.
TEST_F(AttachmentsTest, AttachmentItemsAreTaggedInEveryWindow) {
    CChildFrame* first = Active();
    CChildFrame* second = app_->OnWindowNew(first);
    for (CChildFrame* frame : {first, second}) {
        QTreeWidgetItem* group = AttachmentGroup(frame);
        ASSERT_EQ(group->text(0), "Attachment information");
        ASSERT_EQ(group->childCount(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(CLeftView::AttachmentIndex(group->child(i)), i / 2) << i;
        }
        EXPECT_EQ(CLeftView::AttachmentIndex(group), -1);
        EXPECT_EQ(CLeftView::AttachmentIndex(frame->LeftView()->topLevelItem(0)), -1);
    }
}

// Saving gives the bytes --extract gives, under a suggested name made safe the same way.
TEST_F(AttachmentsTest, SavedBytesEqualExtractedBytes) {
    const QList<QByteArray> expected = ExtractedBytes();
    ASSERT_EQ(expected.size(), 3);
    const char* const names[] = {"data.bin", "notes.txt", "forwarded.eml"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(AttachmentCommands::SuggestedName(Message(), i), names[i]) << i;
        const QString target = TempPath("saved-") + names[i];
        QString error;
        ASSERT_TRUE(app_->Attachments().SaveTo(Message(), i, target, error)) << error.toStdString();
        EXPECT_EQ(ReadBytes(target), expected.at(i)) << i;
        EXPECT_FALSE(expected.at(i).isEmpty()) << i;
    }
    EXPECT_EQ(expected.at(0).size(), 768);
}

// A failed save leaves the target as it was.
TEST_F(AttachmentsTest, FailedSaveLeavesNoPartialFile) {
    QString error;
    EXPECT_FALSE(app_->Attachments().SaveTo(Message(), 7, TempPath("none.bin"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(TempPath("none.bin")));
    EXPECT_FALSE(app_->Attachments().SaveTo(Message(), 0, TempPath("no/such/folder/x"), error));
}

// Save All writes every attachment into the folder and never over a file or link already there.
TEST_F(AttachmentsTest, SaveAllNeverReplacesWhatIsThere) {
    QDir(home_.path()).mkdir("all");
    const QString folder = TempPath("all");
    WriteBytes(folder + "/notes.txt", "keep me");
    // A link that leads nowhere yet is not written through either.
    ASSERT_TRUE(QFile::link(TempPath("outside.bin"), folder + "/data.bin"));
    QString error;
    const QStringList written = app_->Attachments().SaveAllTo(Message(), folder, error);
    EXPECT_EQ(written, (QStringList{folder + "/data (1).bin", folder + "/notes (1).txt",
                                    folder + "/forwarded.eml"}));
    EXPECT_EQ(ReadBytes(folder + "/notes.txt"), "keep me");
    EXPECT_FALSE(QFileInfo::exists(TempPath("outside.bin")));
    EXPECT_EQ(ReadBytes(folder + "/data (1).bin"), ExtractedBytes().at(0));
    EXPECT_EQ(ReadBytes(folder + "/notes (1).txt"), ExtractedBytes().at(1));
}

// Enter on an attachment item hands a decoded copy in a private folder to the desktop.
TEST_F(AttachmentsTest, EnterOpensTheAttachmentFromAPrivateFolder) {
    CLeftView* tree = Active()->LeftView();
    Focus(tree);
    tree->setCurrentItem(AttachmentGroup(Active())->child(0));
    EXPECT_TRUE(Enabled(ID_FILE_SAVE_ATTACHMENT));
    EXPECT_TRUE(Enabled(ID_FILE_SAVE_ALL_ATTACHMENTS));
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_EQ(opened_.size(), 1);
    const QFileInfo file(opened_.first().toLocalFile());
    EXPECT_EQ(file.fileName(), "data.bin");
    EXPECT_EQ(ReadBytes(file.filePath()), ExtractedBytes().at(0));
    // The folders above the file are the viewer's own: no one else may look in.
    const QFileInfo privateFolder(file.dir().absolutePath() + "/..");
    EXPECT_EQ(privateFolder.permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // An item that is no attachment opens nothing.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(Enabled(ID_FILE_SAVE_ATTACHMENT));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(opened_.size(), 1);
}

// An attached message opens as a document of its own, with its own tree.
TEST_F(AttachmentsTest, AttachedMessageOpensInItsOwnWindow) {
    CChildFrame* outer = Active();
    ASSERT_TRUE(app_->Attachments().Open(Message(), 2, &Frame()));
    EXPECT_TRUE(opened_.isEmpty());
    ASSERT_EQ(Frame().ChildFrames().size(), 2);
    CChildFrame* inner = Active();
    ASSERT_NE(inner, outer);
    EXPECT_NE(&inner->Document(), &outer->Document());
    EXPECT_TRUE(DumpTree(*inner->LeftView()).contains("The forwarded one"));
    EXPECT_TRUE(inner->BodyView()->toPlainText().startsWith("Inner body text."));
}

// The context menu of an attachment item holds Open, Save As and Save All.
TEST_F(AttachmentsTest, ContextMenuOffersOpenAndSaves) {
    CLeftView* tree = Active()->LeftView();
    QTreeWidgetItem* item = AttachmentGroup(Active())->child(2);
    tree->scrollToItem(item);
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu != nullptr) {
            for (QAction* action : menu->actions()) {
                texts << action->text() + (action->isEnabled() ? "" : " (off)");
            }
            menu->close();
        }
    });
    emit tree->customContextMenuRequested(tree->visualItemRect(item).center());
    EXPECT_EQ(texts, (QStringList{"&Open", "Save A&ttachment As...", "Save A&ll Attachments..."}));
    EXPECT_EQ(tree->currentItem(), item);
}

TEST(AttachmentKinds, ExecutablesAndMessagesAreKnownByEndingOrType) {
    struct Case {
        const char* name;
        const char* type;
        bool executable;
        bool message;
    };
    const Case cases[] = {
        {"setup.EXE", "application/octet-stream", true, false},
        {"run.sh", "text/plain", true, false},
        {"report.pdf", "application/x-msdownload", true, false},
        {"photo.jpg", "image/jpeg", false, false},
        {"notes.txt", "text/plain; charset=us-ascii", false, false},
        {"", "message/rfc822", false, true},
        {"fwd.EML", "attachment", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttachmentCommands::IsExecutable(c.name, c.type), c.executable) << c.name;
        EXPECT_EQ(AttachmentCommands::IsMessage(c.name, c.type), c.message) << c.name;
    }
}

}  // namespace
}  // namespace shell_test
