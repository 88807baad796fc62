// Files inside containers in the window's tree: the items of a winmail.dat three forwards deep
// open and save through the very commands an attachment uses (Enter, the context menu, Save As,
// Save All), each saved byte for byte as it was carried.
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include "foundation/digest.h"
#include "tests/containers/container_messages.h"
#include "tests/containers/tnef_writer.h"
#include "viewer/qt/attachment_commands.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/left_view.h"
#include "viewer/qt/resource.h"
#include "viewer/qt/tests/shell_fixture.h"

namespace shell_test {
namespace {

std::string Sha256(std::string_view bytes) {
    return quorlen::Digest::HexOf(quorlen::DigestKind::Sha256, bytes);
}

class ContainerTreeTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        quorlen::test::TnefWriter winmail;
        winmail.Attachment("REPORT~1.PDF", pdf_, "Report with a long name.pdf")
            .Attachment("MINUTE~1.DOC", doc_, "Minutes of the meeting.docx", true);
        const std::string message = quorlen::test::Forwarded(
            quorlen::test::MessageWithAttachment("Inner", "application/ms-tnef", "winmail.dat",
                                                 winmail.Bytes()),
            3);
        WriteBytes(TempPath("forward.eml"), QByteArray::fromStdString(message));
        Start({TempPath("forward.eml")});
        ASSERT_NE(Active(), nullptr);
        app_->Attachments().openUrl = [this](const QUrl& url) {
            opened_ << url;
            return true;
        };
    }

    // The tree item of `text`, made current.
    QTreeWidgetItem* Select(const QString& text) {
        CLeftView* tree = Active()->LeftView();
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if ((*it)->text(0) == text) {
                tree->setCurrentItem(*it);
                return *it;
            }
        }
        return nullptr;
    }

    const std::string pdf_ = quorlen::test::BinaryBytes(12345);
    const std::string doc_ = quorlen::test::BinaryBytes(777);
    QList<QUrl> opened_;
};

TEST_F(ContainerTreeTest, InnerFilesSaveThroughTheAttachmentCommands) {
    const struct {
        const char* name;
        const std::string& bytes;
    } files[] = {{"Report with a long name.pdf", pdf_}, {"Minutes of the meeting.docx", doc_}};
    for (const auto& file : files) {
        ASSERT_NE(Select(QString::fromUtf8(file.name)), nullptr) << file.name;
        EXPECT_TRUE(Enabled(ID_FILE_SAVE_ATTACHMENT));
        EXPECT_TRUE(Enabled(ID_ATTACHMENT_OPEN));
        QString suggested;
        const QString target = TempPath("saved-") + QString::fromUtf8(file.name);
        app_->Attachments().askSavePath = [&](QWidget*, const QString& offered) {
            suggested = offered;
            return target;
        };
        Frame().OnCommand(ID_FILE_SAVE_ATTACHMENT);
        EXPECT_EQ(QFileInfo(suggested).fileName(), QString::fromUtf8(file.name));
        EXPECT_EQ(Sha256(ReadBytes(target).toStdString()), Sha256(file.bytes)) << file.name;
    }

    // Save All on an inner file writes the files of its container, never over one that is there.
    QDir(home_.path()).mkdir("all");
    const QString folder = TempPath("all");
    WriteBytes(folder + "/Report with a long name.pdf", "keep me");
    app_->Attachments().askFolder = [&](QWidget*) { return folder; };
    ASSERT_NE(Select(QStringLiteral("Minutes of the meeting.docx")), nullptr);
    Frame().OnCommand(ID_FILE_SAVE_ALL_ATTACHMENTS);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"Minutes of the meeting.docx", "Report with a long name (1).pdf",
                           "Report with a long name.pdf"}));
    EXPECT_EQ(ReadBytes(folder + "/Report with a long name.pdf"), "keep me");
    EXPECT_EQ(Sha256(ReadBytes(folder + "/Report with a long name (1).pdf").toStdString()),
              Sha256(pdf_));
}

TEST_F(ContainerTreeTest, InnerFilesOpenAndOfferTheMenuOfAnAttachment) {
    CLeftView* tree = Active()->LeftView();
    QTreeWidgetItem* item = Select(QStringLiteral("Report with a long name.pdf"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(CLeftView::AttachmentIndex(item), -1);
    EXPECT_GE(CLeftView::InnerFileIndex(item), 0);
    // The type item after the name stands for the same file.
    QTreeWidgetItem* type = item->parent()->child(item->parent()->indexOfChild(item) + 1);
    EXPECT_EQ(CLeftView::InnerFileIndex(type), CLeftView::InnerFileIndex(item));
    // A fact about a container is no file.
    EXPECT_EQ(CLeftView::InnerFileIndex(Select(QStringLiteral("Subject: Inner"))), -1);
    // Every item inside says which container it lies in; the file's own items lie in none.
    EXPECT_EQ(CLeftView::ContainerOf(item), "winmail.dat");
    EXPECT_EQ(CLeftView::ContainerOf(Select(QStringLiteral("Subject: Inner"))), "Inner.eml");
    EXPECT_EQ(CLeftView::ContainerOf(item->parent()), "Inner.eml");
    EXPECT_TRUE(CLeftView::ContainerOf(Select(QStringLiteral("Subject:"))).isEmpty());

    emit tree->itemActivated(item, 0);
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(QFileInfo(opened_.at(0).toLocalFile()).fileName(), "Report with a long name.pdf");
    EXPECT_EQ(Sha256(ReadBytes(opened_.at(0).toLocalFile()).toStdString()), Sha256(pdf_));
    EXPECT_TRUE(app_->Attachments().IsDecodedFile(opened_.at(0).toLocalFile()));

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
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.mid(0, 3),
              (QStringList{"&Open", "Save A&ttachment As...", "Save A&ll Attachments..."}));

    // An attached message inside opens in a window of its own, as a top-level one does.
    const int windows = Frame().findChildren<CChildFrame*>().size();
    ASSERT_NE(Select(QStringLiteral("Inner.eml")), nullptr);
    Frame().OnCommand(ID_ATTACHMENT_OPEN);
    EXPECT_EQ(Frame().findChildren<CChildFrame*>().size(), windows + 1);
}

}  // namespace
}  // namespace shell_test
