// The message list of a mailbox or folder: a search line, the list (sortable by every column)
// and a progress bar while it fills. The summaries are read on a worker thread and shown a chunk
// at a time; a search matches subjects and senders at once and bodies and attachment names on
// a second worker, rows appearing as they are found. Choosing a row opens its message.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include <QString>
#include <QThread>
#include <QWidget>

#include "viewer/message_list.h"

class MemoryMessageFile;
class MessageListModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

class MessageListWindow : public QWidget {
    Q_OBJECT

  public:
    // Opens a message: the path of a file the document can read, the title of its window, and
    // the memory file the path names (for an mbox message), to be kept while the path is read.
    using OpenMessage = std::function<void(const QString& path, const QString& title,
                                           std::shared_ptr<const MemoryMessageFile> file)>;

    explicit MessageListWindow(OpenMessage openMessage, QWidget* parent = nullptr);
    ~MessageListWindow() override;

    // Starts listing `path` (an mbox, a Maildir or a folder tree); false with the reason.
    bool Open(const QString& path, QString& reason);
    const QString& Path() const { return path_; }
    QSize sizeHint() const override;

    bool Filling() const { return filling_; }
    bool Searching() const { return searching_; }
    MessageListModel& Model() const { return *model_; }
    QSortFilterProxyModel& Proxy() const { return *proxy_; }
    QTableView& View() const { return *view_; }
    QLineEdit& SearchLine() const { return *search_; }
    // Opens the message of the list's row `row` (as sorted and filtered now).
    void OpenRow(int row);

  signals:
    void FillFinished();
    void SearchFinished();

  private:
    void Deliver(std::vector<MessageSummary>&& chunk, size_t filesDone, size_t files);
    void StartSearch();
    void StopSearch();
    void UpdateStatus();

    OpenMessage openMessage_;
    QString path_;
    MessageListModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* search_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* searchDelay_ = nullptr;

    MessageList list_;
    std::atomic<bool> stopFill_{false};
    std::unique_ptr<QThread> filler_;
    bool filling_ = false;

    // A search's worker looks at bodies until it is done or `stopSearch_` is set; a newer
    // search has a newer generation, and results of older ones are dropped.
    std::atomic<bool> stopSearch_{false};
    std::unique_ptr<QThread> searcher_;
    int searchGeneration_ = 0;
    bool searching_ = false;
    size_t searchDone_ = 0;
    size_t searchTotal_ = 0;

    // The mbox messages opened as memory files, by source row: choosing one again finds its
    // window by the same path.
    std::map<int, std::shared_ptr<const MemoryMessageFile>> openedFiles_;
};
