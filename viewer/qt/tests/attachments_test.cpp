// Attachments out of a message: the tagged tree items, Save As and Save All with the bytes and
// names of quorlen-dump --extract, Open through the desktop from a private folder, the
// context menu, and an attached message in its own window.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "mail/attachment_extractor.h"
#include "tests/support/child_process.h"
#include "viewer/qt/attachment_commands.h"
#include "viewer/qt/file_copy.h"
#include "viewer/qt/recent_file_list.h"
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
        CKV_Encode* codec = Message().AttachmentCodec();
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
    QStringList failures;
    const QStringList written = app_->Attachments().SaveAllTo(Message(), folder, failures);
    EXPECT_EQ(written, (QStringList{folder + "/data (1).bin", folder + "/notes (1).txt",
                                    folder + "/forwarded.eml"}));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(ReadBytes(folder + "/notes.txt"), "keep me");
    EXPECT_FALSE(QFileInfo::exists(TempPath("outside.bin")));
    EXPECT_EQ(ReadBytes(folder + "/data (1).bin"), ExtractedBytes().at(0));
    EXPECT_EQ(ReadBytes(folder + "/notes (1).txt"), ExtractedBytes().at(1));
}

// Save All goes on past a file it cannot write, leaves nothing of that file, and names each one
// with the system's reason. The files are cut by a limit on file size (in a child process, so
// that the limit ends with it): data.bin and forwarded.eml are longer than it, notes.txt is not.
TEST_F(AttachmentsTest, SaveAllGoesOnPastFailuresAndNamesEach) {
    QDir(home_.path()).mkdir("cut");
    const QString folder = TempPath("cut");
    const QString report = TempPath("report.txt");
    const auto end = quorlen::test::RunInChild(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
            QStringList failures;
            const QStringList written = app_->Attachments().SaveAllTo(Message(), folder, failures);
            const rlimit none{RLIM_INFINITY, RLIM_INFINITY};  // for the report
            setrlimit(RLIMIT_FSIZE, &none);
            QFile out(report);
            if (!out.open(QIODevice::WriteOnly)) {
                return 1;
            }
            out.write((written.join('|') + '\n' + failures.join('|')).toUtf8());
            return 0;
        },
        60);
    ASSERT_EQ(end.exitStatus, 0);
    const QStringList lines = QString::fromUtf8(ReadBytes(report)).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), folder + "/notes.txt");
    EXPECT_EQ(lines.at(1), "data.bin: File too large|forwarded.eml: File too large");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"notes.txt"});
}

// Save As puts the whole file under the name asked for, a name of the longest length included,
// and a failure names the system's reason and leaves nothing beside the target.
TEST_F(AttachmentsTest, SaveAsTakesTheLongestNameAndNamesFailures) {
    QDir(home_.path()).mkdir("one");
    const QString folder = TempPath("one");
    const QString longest = folder + "/" + QString(251, 'n') + ".bin";
    QString error;
    ASSERT_TRUE(app_->Attachments().SaveTo(Message(), 0, longest, error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(longest), ExtractedBytes().at(0));
    EXPECT_FALSE(app_->Attachments().SaveTo(Message(), 0, folder + "/no/such/x", error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(app_->Attachments().SaveTo(Message(), 0, folder, error));
    EXPECT_EQ(error, "Is a folder");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(longest).fileName()});
}

TEST(ReplaceWithCopy, KeepsPermissionsReplacesLinksAndRefusesOtherFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath("source");
    WriteBytes(source, "new bytes");
    QString error;
    // A file there keeps its permissions and gets the new bytes.
    const QString kept = folder.filePath("kept");
    WriteBytes(kept, "old");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(kept, mode));
    ASSERT_TRUE(ReplaceWithCopy(source, kept, error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(kept), "new bytes");
    EXPECT_EQ(QFileInfo(kept).permissions(), mode);
    // A link there is replaced by the file; what it names stays as it was.
    const QString named = folder.filePath("named");
    WriteBytes(named, "elsewhere");
    ASSERT_TRUE(QFile::link(named, folder.filePath("link")));
    ASSERT_TRUE(ReplaceWithCopy(source, folder.filePath("link"), error));
    EXPECT_FALSE(QFileInfo(folder.filePath("link")).isSymLink());
    EXPECT_EQ(ReadBytes(named), "elsewhere");
    // A FIFO is neither opened (which would wait for a writer) nor replaced.
    const QByteArray fifo = QFile::encodeName(folder.filePath("fifo"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    EXPECT_FALSE(ReplaceWithCopy(source, folder.filePath("fifo"), error));
    EXPECT_EQ(error, "Not a regular file");
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"fifo", "kept", "link", "named", "source"}));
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
    // Its file goes with the viewer, so it is no recent file.
    EXPECT_EQ(app_->RecentFileList()->Files(),
              QStringList{QFileInfo(FixturePath("attachments.eml")).absoluteFilePath()});
}

// The context menu of an attachment item holds Open, Save As and Save All, and Show in Raw View,
// which is all that of a header field holds.
TEST_F(AttachmentsTest, ContextMenuOffersOpenAndSaves) {
    CLeftView* tree = Active()->LeftView();
    const auto menuOf = [tree](QTreeWidgetItem* item) {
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
        return texts;
    };
    QTreeWidgetItem* item = AttachmentGroup(Active())->child(2);
    EXPECT_EQ(menuOf(item), (QStringList{"&Open", "Save A&ttachment As...",
                                         "Save A&ll Attachments...", "", "Show in &Raw View"}));
    EXPECT_EQ(tree->currentItem(), item);
    QTreeWidgetItem* field = tree->topLevelItem(0)->child(0)->child(0);
    EXPECT_EQ(menuOf(field), QStringList{"Show in &Raw View"});
    EXPECT_EQ(tree->currentItem(), field);
}

// Names beyond ASCII, decoded from RFC 2231 or RFC 2047 or sent raw in UTF-8 (the last one in
// Latin-1), keep their letters in Save As, Save All and the question before a program opens,
// whatever code page the locale has: the suite runs again under a Latin-1 locale.
class AttachmentNames : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        Start({FixturePath("names.eml")});
        ASSERT_NE(Active(), nullptr);
        app_->Attachments().openUrl = [](const QUrl&) { return true; };
    }
    CKV_Msg& Message() { return Active()->Document().document.message; }

    const QStringList expected_{QString::fromUtf8("\u65E5\u672C\u8A9E.txt"),
                                QString::fromUtf8("R\u00E9sum\u00E9 \u00E9t\u00E9.pdf"),
                                QString::fromUtf8("\u00DCberweisung.exe"),
                                QString::fromUtf8("caf\u00E9.txt")};
};

TEST_F(AttachmentNames, SuggestedAndSavedNamesKeepTheirLetters) {
    ASSERT_EQ(AttachmentCommands::Count(Message()), expected_.size());
    for (int i = 0; i < expected_.size(); ++i) {
        EXPECT_EQ(AttachmentCommands::Name(Message(), i), expected_.at(i)) << i;
        EXPECT_EQ(AttachmentCommands::SuggestedName(Message(), i), expected_.at(i)) << i;
    }
    QDir(home_.path()).mkdir("all");
    const QString folder = TempPath("all");
    QStringList failures;
    const QStringList written = app_->Attachments().SaveAllTo(Message(), folder, failures);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    ASSERT_EQ(written.size(), expected_.size());
    // The names on disk are the UTF-8 bytes of the names, as --extract writes them.
    std::set<std::string> onDisk;
    for (const auto& entry :
         std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString())) {
        onDisk.insert(entry.path().filename().string());
    }
    std::set<std::string> wanted;
    for (const QString& name : expected_) {
        wanted.insert(name.toUtf8().toStdString());
    }
    EXPECT_EQ(onDisk, wanted);
    const QString one = TempPath("one.txt");
    QString error;
    ASSERT_TRUE(app_->Attachments().SaveTo(Message(), 0, one, error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(one), "nihongo");
}

TEST_F(AttachmentNames, ProgramQuestionNamesTheAttachment) {
    QString asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&asked] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->reject();
        }
    });
    poll.start(10);
    EXPECT_FALSE(app_->Attachments().Open(Message(), 2, &Frame()));
    EXPECT_TRUE(asked.contains(expected_.at(2))) << asked.toStdString();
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
