// The message list of a mailbox or folder: filled in the background, sorted by each column,
// searched in headers at once and in bodies and attachment names as found, and a chosen row
// opened as its message.
#include <sys/stat.h>

#include <QDockWidget>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "viewer/qt/message_list_model.h"
#include "viewer/qt/message_list_window.h"
#include "viewer/qt/open_document.h"
#include "viewer/qt/recent_file_list.h"
#include "viewer/qt/tests/shell_fixture.h"

using namespace shell_test;

namespace {

constexpr int kMessages = 300;

// Message n: sender n % 7, a subject with an encoded word, a date n hours after a start but
// written out of order (the mbox holds them shuffled by n * 7 % kMessages), every tenth with an
// attachment, body words of its own. Message 5 has a quoted ">From " line; message 42 has the
// only "zebracorn" of its body, message 50 the only attachment "giraffe-notes.txt"; message 99
// has a Date that does not read.
QByteArray GeneratedMessage(int n) {
    const int hour = n * 7 % kMessages;
    QByteArray date = QStringLiteral("Date: Fri, %1 Jan 2027 %2:%3:00 +0000\n")
                          .arg(1 + hour / 24)
                          .arg(hour % 24, 2, 10, QLatin1Char('0'))
                          .arg(n % 60, 2, 10, QLatin1Char('0'))
                          .toUtf8();
    if (n == 99) {
        date = "Date: sometime last week\n";
    }
    QByteArray text = "From: Sender " + QByteArray::number(n % 7) + " <s" +
                      QByteArray::number(n % 7) + "@example.org>\nTo: case@example.org\n" +
                      "Subject: =?UTF-8?Q?R=C3=A9union?= number " + QByteArray::number(n) + "\n" +
                      date + "Message-ID: <" + QByteArray::number(n) + "@example.org>\n";
    QByteArray body = "Plain words of message " + QByteArray::number(n) + ".\n";
    if (n == 5) {
        body += ">From the start of a quoted line\n";
    }
    if (n == 42) {
        body += "A zebracorn hides here.\n";
    }
    if (n % 10 != 0) {
        return text + "\n" + body;
    }
    const QByteArray name = n == 50 ? "giraffe-notes.txt" : "plan.pdf";
    return text + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n" +
           "Content-Type: text/plain\n\n" + body + "--b\nContent-Type: application/pdf\n" +
           "Content-Disposition: attachment; filename=\"" + name + "\"\n" +
           "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n--b--\n";
}

// What an mbox writer stores of a message: ">From " lines quoted once more.
QByteArray Quoted(QByteArray message) {
    message.replace("\n>From ", "\n>>From ");
    return message;
}

class MessageListTest : public ShellTest {
  protected:
    QString MakeMbox() {
        QByteArray mbox;
        for (int n = 0; n < kMessages; ++n) {
            mbox += (n == 0 ? "" : "\n") +
                    QByteArray("From s@example.org Fri Jan  1 10:00:00 2027\n") +
                    Quoted(GeneratedMessage(n));
        }
        const QString path = TempPath("Inbox");
        WriteBytes(path, mbox);
        return path;
    }

    QString MakeMaildir() {
        const QString root = TempPath("Maildir");
        for (const char* folder : {"cur", "new", "tmp"}) {
            QDir().mkpath(root + "/" + folder);
        }
        WriteBytes(root + "/cur/1700000001.a:2,S", GeneratedMessage(1));
        WriteBytes(root + "/cur/1700000002.b:2,RS", GeneratedMessage(10));
        WriteBytes(root + "/new/1700000003.c", GeneratedMessage(42));
        return root;
    }

    // The list of the mailbox shown last, once it is filled.
    MessageListWindow* FilledList() {
        MessageListWindow* list = nullptr;
        for (QDockWidget* dock : Frame().findChildren<QDockWidget*>()) {
            if (auto* window = qobject_cast<MessageListWindow*>(dock->widget())) {
                list = window;
            }
        }
        if (list != nullptr) {
            EXPECT_TRUE(WaitFor([list] { return !list->Filling(); }, 20000));
        }
        return list;
    }

    // Runs a search to its end; the subjects of the rows shown.
    QStringList Search(MessageListWindow& list, const QString& word) {
        list.SearchLine().setText(word);
        list.SearchLine().returnPressed();
        EXPECT_TRUE(WaitFor([&list] { return !list.Searching(); }, 20000));
        return Subjects(list);
    }

    static QStringList Subjects(const MessageListWindow& list) {
        QStringList subjects;
        for (int row = 0; row < list.Proxy().rowCount(); ++row) {
            subjects << list.Proxy().index(row, MessageListModel::Subject).data().toString();
        }
        return subjects;
    }
};

TEST_F(MessageListTest, AnMboxOnTheCommandLineListsEveryMessageWithItsSummary) {
    Start({MakeMbox()});
    MessageListWindow* list = FilledList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Active(), nullptr);  // listed, not opened
    const MessageListModel& model = list->Model();
    ASSERT_EQ(model.rowCount(), kMessages);
    int withAttachments = 0;
    for (int row = 0; row < kMessages; ++row) {
        withAttachments += model.Summary(row).hasAttachments ? 1 : 0;
    }
    EXPECT_EQ(withAttachments, kMessages / 10);
    // Rows keep the mbox's order underneath; the texts are decoded.
    EXPECT_EQ(model.index(7, MessageListModel::Subject).data().toString(), "Réunion number 7");
    EXPECT_EQ(model.index(7, MessageListModel::Sender).data().toString(),
              "Sender 0 <s0@example.org>");
    EXPECT_EQ(model.index(10, MessageListModel::Attachment).data(Qt::ToolTipRole).toString(),
              "Has attachments");
    EXPECT_EQ(model.index(99, MessageListModel::Date).data().toString(), "sometime last week");
}

TEST_F(MessageListTest, SortsByEachColumnInBothOrders) {
    Start({MakeMbox()});
    MessageListWindow* list = FilledList();
    ASSERT_NE(list, nullptr);
    QSortFilterProxyModel& proxy = list->Proxy();
    for (int column : {int(MessageListModel::Attachment), int(MessageListModel::Subject),
                       int(MessageListModel::Sender), int(MessageListModel::Date),
                       int(MessageListModel::Size)}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            list->View().sortByColumn(column, order);
            for (int row = 1; row < proxy.rowCount(); ++row) {
                const QVariant before =
                    proxy.index(row - 1, column).data(MessageListModel::SortRole);
                const QVariant after = proxy.index(row, column).data(MessageListModel::SortRole);
                const auto ordering = QVariant::compare(before, after);
                ASSERT_TRUE(order == Qt::AscendingOrder ? ordering <= 0 : ordering >= 0)
                    << "column " << column << " row " << row;
            }
        }
    }
    // By date: the message whose Date does not read first, then the earliest written (message 0,
    // written at hour 0), whatever its place in the mbox.
    list->View().sortByColumn(MessageListModel::Date, Qt::AscendingOrder);
    EXPECT_EQ(Subjects(*list).mid(0, 2), (QStringList{"Réunion number 99", "Réunion number 0"}));
    list->View().sortByColumn(MessageListModel::Date, Qt::DescendingOrder);
    // Hour 299 is written by the message n with n * 7 % 300 == 299: n = 257.
    EXPECT_EQ(Subjects(*list).constFirst(), "Réunion number 257");
}

TEST_F(MessageListTest, ARowOfAnMboxOpensAsItsMessageUnquotedOnce) {
    Start({MakeMbox()});
    MessageListWindow* list = FilledList();
    ASSERT_NE(list, nullptr);
    list->View().sortByColumn(MessageListModel::Subject, Qt::AscendingOrder);
    list->SearchLine().setText("number 5");
    list->SearchLine().returnPressed();
    ASSERT_TRUE(WaitFor([list] { return !list->Searching(); }));
    ASSERT_EQ(Subjects(*list).constFirst(), "Réunion number 5");
    list->OpenRow(0);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->Document().title, "Réunion number 5");
    const QByteArray opened(
        Active()->Document().document.FileBytes().data(),
        static_cast<qsizetype>(Active()->Document().document.FileBytes().size()));
    EXPECT_EQ(opened, GeneratedMessage(5));
    // The list leads back to it: no recent-file entry, and a second choice brings the same window.
    EXPECT_TRUE(app_->RecentFileList()->Files().isEmpty());
    CChildFrame* first = Active();
    list->OpenRow(0);
    EXPECT_EQ(Active(), first);
    EXPECT_EQ(Frame().ChildFrames().size(), 1);
    // Another message is another window.
    list->OpenRow(1);
    EXPECT_EQ(Frame().ChildFrames().size(), 2);
}

TEST_F(MessageListTest, AnMboxMessageSavesAsItselfAfterItsListIsClosed) {
    Start({MakeMbox()});
    MessageListWindow* list = FilledList();
    ASSERT_NE(list, nullptr);
    list->View().sortByColumn(MessageListModel::Subject, Qt::AscendingOrder);
    list->SearchLine().setText("number 42");
    list->SearchLine().returnPressed();
    ASSERT_TRUE(WaitFor([list] { return !list->Searching(); }));
    list->OpenRow(0);
    ASSERT_NE(Active(), nullptr);
    for (QDockWidget* dock : Frame().findChildren<QDockWidget*>()) {
        dock->close();
    }
    ASSERT_TRUE(WaitFor([this] { return Frame().findChildren<MessageListWindow*>().isEmpty(); }));
    // Files opened since may take the descriptor numbers the list had.
    QFile other(TempPath("other"));
    WriteBytes(TempPath("other"), "not the message\n");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    ASSERT_TRUE(app_->DoSaveAs(Active()->Document(), TempPath("saved.eml")));
    EXPECT_EQ(ReadBytes(TempPath("saved.eml")), GeneratedMessage(42));
}

TEST_F(MessageListTest, ADroppedMaildirListsItsFilesAndOpensThemByPath) {
    Start();
    const QString maildir = MakeMaildir();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(maildir)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Frame(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Frame(), &drop);
    MessageListWindow* list = FilledList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Model().rowCount(), 3);
    list->View().sortByColumn(MessageListModel::Subject, Qt::AscendingOrder);
    EXPECT_EQ(Subjects(*list),
              (QStringList{"Réunion number 1", "Réunion number 10", "Réunion number 42"}));
    list->OpenRow(1);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->Document().pathName, maildir + "/cur/1700000002.b:2,RS");
}

TEST_F(MessageListTest, SearchFindsHeadersAtOnceAndBodiesAndAttachmentNamesAsFound) {
    Start({MakeMbox()});
    MessageListWindow* list = FilledList();
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* word;
        QStringList subjects;
    };
    const Case cases[] = {
        {"number 123", {"Réunion number 123"}},        // subject
        {"RÉUNION NUMBER 77", {"Réunion number 77"}},  // any case
        {"zebracorn", {"Réunion number 42"}},          // body only
        {"giraffe-notes", {"Réunion number 50"}},      // attachment name only
        {"no-such-word-anywhere", {}},
    };
    list->View().sortByColumn(MessageListModel::Subject, Qt::AscendingOrder);
    for (const Case& c : cases) {
        EXPECT_EQ(Search(*list, QString::fromUtf8(c.word)), c.subjects) << c.word;
    }
    // A sender's rows show before any body is searched.
    list->SearchLine().setText("s3@example.org");
    list->SearchLine().returnPressed();
    EXPECT_EQ(list->Proxy().rowCount(), (kMessages + 3) / 7);
    WaitFor([list] { return !list->Searching(); });
    // No word: every row again.
    EXPECT_EQ(Search(*list, QString()).size(), kMessages);
}

TEST_F(MessageListTest, AFolderTreeOnTheCommandLineListsTheMessagesUnderIt) {
    QDir().mkpath(TempPath("case/sub"));
    WriteBytes(TempPath("case/first.eml"), GeneratedMessage(3));
    WriteBytes(TempPath("case/sub/second.eml"), GeneratedMessage(4));
    WriteBytes(TempPath("case/notes.txt"), "not a message\n");
    // A FIFO next to them is neither read nor waited for.
    ASSERT_EQ(mkfifo(QFile::encodeName(TempPath("case/pipe")).constData(), 0600), 0);
    Start({TempPath("case")});
    MessageListWindow* list = FilledList();
    ASSERT_NE(list, nullptr);
    list->View().sortByColumn(MessageListModel::Subject, Qt::AscendingOrder);
    EXPECT_EQ(Subjects(*list), (QStringList{"Réunion number 3", "Réunion number 4"}));
}

TEST_F(MessageListTest, WhatIsNotAMailboxOpensAsAMessageAndAMissingFolderIsTold) {
    Start({ExamplePath("welcome.eml")});
    ASSERT_NE(Active(), nullptr);
    EXPECT_TRUE(Frame().findChildren<MessageListWindow*>().isEmpty());
    QString reason;
    EXPECT_FALSE(app_->OpenMailbox(TempPath("missing"), reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST_F(MessageListTest, ClosingTheListWhileItFillsStopsTheReading) {
    Start({MakeMbox()});
    const QList<QDockWidget*> docks = Frame().findChildren<QDockWidget*>();
    ASSERT_FALSE(docks.isEmpty());
    docks.constLast()->close();
    WaitFor([this] { return Frame().findChildren<MessageListWindow*>().isEmpty(); }, 5000);
    EXPECT_TRUE(Frame().findChildren<MessageListWindow*>().isEmpty());
}

}  // namespace
