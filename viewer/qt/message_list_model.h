// The rows of a message list: one summary a row, in the order the messages were read, with what
// the search matched so far. Sorting and hiding are left to a proxy model above it.
#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QDateTime>

#include "viewer/message_list.h"

class MessageListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { Attachment, Subject, Sender, Date, Size, ColumnCount };
    // The value a column sorts by (a date as its time, a size as a number).
    static constexpr int SortRole = Qt::UserRole;
    // Whether the row matches the search (always while there is none).
    static constexpr int MatchRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Append(std::vector<MessageSummary>&& summaries);
    const MessageSummary& Summary(int row) const { return rows_[static_cast<size_t>(row)].summary; }

    // A new search: subjects and senders are matched at once; the rows whose bodies are still to
    // be looked at are answered. An empty word matches every row.
    std::vector<int> StartSearch(const QString& word);
    const QString& SearchWord() const { return word_; }
    // Rows whose bodies or attachment names hold the word.
    void MarkMatches(const std::vector<int>& rows);

  private:
    struct Row {
        MessageSummary summary;
        QString subject;
        QString sender;
        QDateTime date;
        bool matches = true;
    };
    bool HeadersMatch(const Row& row) const;

    std::vector<Row> rows_;
    QString word_;
};
