/*
 * Lists the messages of a mailbox or folder in a table that can be used while it fills and while
 * it is searched. Open starts a worker whose chunks of summaries reach Deliver, and StartSearch
 * starts another that sends back matching rows. Both hand their results over as queued calls, so
 * the model, the widgets and the plain counters are touched on the window's thread alone; only the
 * atomic stop flags cross threads. OpenRow turns a row on screen into a model row and gives its
 * message to the callback.
 */
#include "viewer/qt/message_list_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "viewer/memory_message_file.h"
#include "viewer/qt/message_list_model.h"

namespace {

// Bodies searched before the rows found so far are shown.
constexpr size_t kSearchBatch = 32;

// Takes the length from the string, so a zero byte does not end it; invalid UTF-8 becomes
// replacement characters.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The widgets, models and timer have the window as their parent, which deletes them; the raw
// pointers own nothing.
MessageListWindow::MessageListWindow(OpenMessage openMessage, QWidget* parent)
    : QWidget(parent), openMessage_(std::move(openMessage)) {
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search subjects, senders, bodies and attachment names"));
    search_->setClearButtonEnabled(true);
    model_ = new MessageListModel(this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(MessageListModel::SortRole);
    proxy_->setFilterRole(MessageListModel::MatchRole);
    // The proxy filters on text: a MatchRole of true reads as "true" and the row stays, while
    // false is hidden.
    proxy_->setFilterFixedString(QStringLiteral("true"));
    view_ = new QTableView(this);
    view_->setModel(proxy_);
    view_->setSortingEnabled(true);
    view_->sortByColumn(MessageListModel::Date, Qt::AscendingOrder);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSectionResizeMode(MessageListModel::Subject,
                                                    QHeaderView::Stretch);
    view_->horizontalHeader()->setSectionResizeMode(MessageListModel::Attachment,
                                                    QHeaderView::ResizeToContents);
    const QFontMetrics metrics = view_->fontMetrics();
    view_->setColumnWidth(MessageListModel::Sender, metrics.horizontalAdvance(u'x') * 20);
    view_->setColumnWidth(MessageListModel::Date,
                          metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + 16);
    view_->setColumnWidth(MessageListModel::Size,
                          metrics.horizontalAdvance(QStringLiteral("000 KB")) + 16);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(view_->fontMetrics().height());
    status_ = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(search_);
    layout->addWidget(view_, 1);
    layout->addWidget(progress_);
    layout->addWidget(status_);

    // Typing waits for a pause before the bodies are searched again.
    searchDelay_ = new QTimer(this);
    searchDelay_->setSingleShot(true);
    searchDelay_->setInterval(200);
    connect(searchDelay_, &QTimer::timeout, this, &MessageListWindow::StartSearch);
    // start() restarts a running timer, so keys at 0, 150 and 300 ms lead to one search, at 500
    // ms.
    connect(search_, &QLineEdit::textChanged, searchDelay_, qOverload<>(&QTimer::start));
    connect(search_, &QLineEdit::returnPressed, this, &MessageListWindow::StartSearch);
    // A click or Enter opens the message; moving through the list with the keys does not, so
    // that it does not leave a window behind on every row passed.
    connect(view_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { OpenRow(index.row()); });
    connect(view_, &QTableView::activated, this,
            [this](const QModelIndex& index) { OpenRow(index.row()); });
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, &MessageListWindow::UpdateStatus);
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, &MessageListWindow::UpdateStatus);
}

QSize MessageListWindow::sizeHint() const {
    // Room for a subject beside the sender, the date and the size.
    return {fontMetrics().horizontalAdvance(u'x') * 110, QWidget::sizeHint().height()};
}

// Both flags are set before either wait, so the two workers wind down together. The waits must
// come before the members go, since the workers use list_ and the flags; calls still queued for
// the window are dropped by Qt.
MessageListWindow::~MessageListWindow() {
    stopFill_ = true;
    stopSearch_ = true;
    if (filler_) {
        filler_->wait();
    }
    if (searcher_) {
        searcher_->wait();
    }
}

bool MessageListWindow::Open(const QString& path, QString& reason) {
    std::string why;
    if (!list_.Open(path.toStdString(), why)) {
        reason = Utf8(why);
        return false;
    }
    path_ = path;
    filling_ = true;
    // The maximum is at least 1, because a range of 0 to 0 would turn the bar into a busy
    // indicator.
    progress_->setRange(0, static_cast<int>(std::max<size_t>(list_.FileCount(), 1)));
    progress_->setValue(0);
    progress_->show();
    filler_.reset(QThread::create([this] {
        list_.Read(
            [this](std::vector<MessageSummary>&& chunk, size_t filesDone, size_t files) {
                // Queued, so that Deliver runs on the window's thread, in the order the chunks
                // were sent.
                QMetaObject::invokeMethod(
                    this,
                    [this, chunk = std::move(chunk), filesDone, files]() mutable {
                        Deliver(std::move(chunk), filesDone, files);
                    },
                    Qt::QueuedConnection);
            },
            stopFill_);
    }));
    filler_->start();
    UpdateStatus();
    return true;
}

void MessageListWindow::Deliver(std::vector<MessageSummary>&& chunk, size_t filesDone,
                                size_t files) {
    model_->Append(std::move(chunk));
    progress_->setValue(static_cast<int>(filesDone));
    // Testing filling_ as well lets the end of the fill be handled only once.
    if (filesDone >= files && filling_) {
        filling_ = false;
        progress_->hide();
        // Rows that came in while a search ran have had only their headers matched.
        if (!model_->SearchWord().isEmpty()) {
            StartSearch();
        }
        emit FillFinished();
    }
    UpdateStatus();
}

// Blocks until the worker has seen the flag, which it tests between messages. The flag is lowered
// only after the wait; lowered sooner, the old worker could miss it and run on.
void MessageListWindow::StopSearch() {
    stopSearch_ = true;
    if (searcher_) {
        searcher_->wait();
        searcher_.reset();
    }
    stopSearch_ = false;
    searching_ = false;
}

void MessageListWindow::StartSearch() {
    // Enter may come while the delay is still running; stopping it avoids a second search for the
    // same word.
    searchDelay_->stop();
    StopSearch();
    // Results of the previous worker may still be queued after it has ended; the new number makes
    // them stale.
    const int generation = ++searchGeneration_;
    const std::vector<int> rows = model_->StartSearch(search_->text());
    const std::string word = model_->SearchWord().toStdString();
    // With no bodies to look at, SearchFinished is emitted before this call returns, not later
    // from the event loop.
    if (word.empty() || rows.empty()) {
        UpdateStatus();
        emit SearchFinished();
        return;
    }
    std::vector<std::pair<int, MessageSummary>> work;
    work.reserve(rows.size());
    for (int row : rows) {
        // Copies each summary, so the worker never reads the model, whose rows may move when a
        // chunk is appended.
        work.emplace_back(row, model_->Summary(row));
    }
    searching_ = true;
    searchDone_ = 0;
    searchTotal_ = work.size();
    searcher_.reset(QThread::create([this, generation, word, work = std::move(work)] {
        std::vector<int> found;
        std::string bytes;
        std::string reason;
        size_t looked = 0;
        for (const auto& [row, summary] : work) {
            if (stopSearch_) {
                return;
            }
            // A message that cannot be read counts as looked at but not as a match; its reason is
            // not shown.
            if (MessageList::MessageBytes(summary, bytes, reason) &&
                MessageList::BodyContains(bytes, word)) {
                found.push_back(row);
            }
            ++looked;
            // Results go out after each full batch and after the last message: 70 bodies report at
            // 32, 64 and 70, and only the report at 70 has `last` set.
            if (looked % kSearchBatch == 0 || looked == work.size()) {
                const bool last = looked == work.size();
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, found = std::move(found), looked, last] {
                        // Compared here, on the window's thread, so the counter need not be
                        // atomic.
                        if (generation != searchGeneration_) {
                            return;
                        }
                        model_->MarkMatches(found);
                        searchDone_ = looked;
                        if (last) {
                            searching_ = false;
                            emit SearchFinished();
                        }
                        UpdateStatus();
                    },
                    Qt::QueuedConnection);
                // Puts the moved-from vector back into a known empty state for the next batch.
                found.clear();
            }
        }
    }));
    searcher_->start();
    UpdateStatus();
}

// Reading takes precedence over searching in the suffix. If 3 of 120 rows match by their headers
// and 64 other bodies have been searched without a find, the text is "3 of 120 messages match
// (searching bodies: 64 of 117)".
void MessageListWindow::UpdateStatus() {
    QString text = model_->SearchWord().isEmpty() ? tr("%n message(s)", nullptr, model_->rowCount())
                                                  : tr("%1 of %2 messages match", nullptr)
                                                        .arg(proxy_->rowCount())
                                                        .arg(model_->rowCount());
    if (filling_) {
        text += tr(" (reading…)");
    } else if (searching_) {
        text += tr(" (searching bodies: %1 of %2)").arg(searchDone_).arg(searchTotal_);
    }
    status_->setText(text);
}

void MessageListWindow::OpenRow(int row) {
    // Sorting and filtering change the view's row numbers but not the model's, so the model row
    // serves as the key in openedFiles_. A row out of range gives an invalid index and opens
    // nothing.
    const QModelIndex source = proxy_->mapToSource(proxy_->index(row, 0));
    if (!source.isValid() || !openMessage_) {
        return;
    }
    const MessageSummary& summary = model_->Summary(source.row());
    const QString subject = Utf8(summary.subject).simplified();
    if (!summary.inMbox) {
        openMessage_(Utf8(summary.path), {}, nullptr);
        return;
    }
    // Adds an empty entry for a message not opened before. A failed read erases it again, which
    // leaves `file` dangling, so that branch must return at once.
    auto& file = openedFiles_[source.row()];
    if (!file) {
        std::string bytes;
        std::string reason;
        auto made = std::make_shared<MemoryMessageFile>();
        const std::string name = "quorlen-" + std::to_string(reinterpret_cast<uintptr_t>(this)) +
                                 "-" + std::to_string(summary.offset);
        if (!MessageList::MessageBytes(summary, bytes, reason) ||
            !made->Create(name, bytes, reason)) {
            status_->setText(tr("The message could not be read: %1").arg(Utf8(reason)));
            openedFiles_.erase(source.row());
            return;
        }
        file = std::move(made);
    }
    openMessage_(Utf8(file->Path()), subject.isEmpty() ? tr("(no subject)") : subject, file);
}
