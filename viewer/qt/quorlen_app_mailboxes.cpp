// The application's mailbox commands: a mailbox or folder opens as a message list docked beside
// the document windows, and a message chosen there opens as a document.
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include "viewer/memory_message_file.h"
#include "viewer/message_list.h"
#include "viewer/qt/child_frame.h"
#include "viewer/qt/main_frame.h"
#include "viewer/qt/message_list_window.h"
#include "viewer/qt/open_document.h"
#include "viewer/qt/quorlen_app.h"

// Opens a mailbox file or folder as a message list docked at the left of the main window, and
// opens the messages picked there as documents. TryOpenMailbox and the folder command both end in
// OpenMailbox, which hands the list a callback into OpenListedMessage. TryOpenMailbox returns true
// once the path counts as a mailbox, even when listing it then fails, so a caller has to look at
// the reason as well as the result.
bool CQuorlenApp::TryOpenMailbox(const QString& path, QString& reason) {
    reason.clear();
    if (path.isEmpty() || !MessageList::IsMailbox(QFile::encodeName(path).toStdString())) {
        return false;
    }
    OpenMailbox(path, reason);
    return true;
}

bool CQuorlenApp::OpenMailbox(const QString& path, QString& reason) {
    if (mainFrame_ == nullptr) {
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto* list = new MessageListWindow([this](const QString& messagePath, const QString& title,
                                              std::shared_ptr<const MemoryMessageFile> file) {
        OpenListedMessage(messagePath, title, std::move(file));
    });
    if (!list->Open(absolute, reason)) {
        // The list has no parent until the dock takes it, so a failed open must delete it here.
        delete list;
        return false;
    }
    auto* dock = new QDockWidget(QFileInfo(absolute).fileName(), mainFrame_.get());
    // The counter keeps object names distinct: MessageList1, MessageList2 and so on.
    dock->setObjectName(QStringLiteral("MessageList%1").arg(++mailboxCount_));
    dock->setAttribute(Qt::WA_DeleteOnClose);
    dock->setToolTip(absolute);
    dock->setWidget(list);
    // Lists of several mailboxes share the place as tabs.
    QDockWidget* earlier = nullptr;
    for (QDockWidget* other : mainFrame_->findChildren<QDockWidget*>()) {
        // The new dock is already a child of the main window and holds a list, so it must be
        // skipped or it would be tabbed with itself.
        if (other != dock && qobject_cast<MessageListWindow*>(other->widget()) != nullptr) {
            earlier = other;
        }
    }
    mainFrame_->addDockWidget(Qt::LeftDockWidgetArea, dock);
    if (earlier != nullptr) {
        mainFrame_->tabifyDockWidget(earlier, dock);
    } else {
        // Once the window has its size, the list takes half of it.
        QTimer::singleShot(0, dock, [this, dock] {
            mainFrame_->resizeDocks({dock}, {mainFrame_->width() / 2}, Qt::Horizontal);
        });
    }
    dock->show();
    dock->raise();
    list->SearchLine().setFocus();
    return true;
}

CChildFrame* CQuorlenApp::OpenListedMessage(const QString& path, const QString& title,
                                            std::shared_ptr<const void> heldFile) {
    QString reason;
    CChildFrame* frame = TryOpen(path, reason, false);
    if (frame == nullptr) {
        if (!reason.isEmpty()) {
            ReportOpenFailure(title.isEmpty() ? path : title, reason);
        }
        return nullptr;
    }
    // The document shares ownership of the in-memory file, which so outlives the list; one it
    // already holds is kept.
    if (heldFile && !frame->Document().heldFile) {
        frame->Document().heldFile = std::move(heldFile);
    }
    if (!title.isEmpty() && frame->Document().title != title) {
        frame->Document().title = title;
        mainFrame_->UpdateFrameCounts(frame->Document());
    }
    return frame;
}

void CQuorlenApp::OnFileOpenFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(mainFrame_.get(), QStringLiteral("Open Folder"));
    if (folder.isEmpty()) {
        return;
    }
    QString reason;
    // A failure without a reason, such as a missing main window, stays silent.
    if (!OpenMailbox(folder, reason) && !reason.isEmpty()) {
        ReportOpenFailure(folder, reason);
    }
}
