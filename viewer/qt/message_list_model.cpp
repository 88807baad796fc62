/*
 * Turns message summaries into table rows and serves them to item views, with separate roles for
 * sorting and for search matches. Append converts text and date once per row, so data() works from
 * prepared values. A search has two steps: StartSearch settles what subject and sender can decide
 * and returns the remaining rows, and MarkMatches then adds rows found to match. Append adds only
 * at the end, so row numbers already handed out stay valid as more messages arrive.
 */
#include "viewer/qt/message_list_model.h"

#include <QLocale>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The time of a Date field. The day of the week is left out, as writers often get it wrong and it
// adds nothing to the date, and so is a comment after the zone ("(UTC)"); an obsolete zone name
// ("GMT", "EST") reads as Qt reads it.
QDateTime ParseDate(const std::string& field) {
    QString text = FromUtf8(field).simplified();
    const qsizetype comma = text.indexOf(u',');
    // Only a comma near the start counts as ending a day name: in "Mon, 03 Feb 2025 10:00:00
    // +0000" it is at index 3, and the text from "03" on is kept.
    if (comma >= 0 && comma <= 10) {
        text = text.mid(comma + 1).trimmed();
    }
    const qsizetype comment = text.indexOf(u'(');
    if (comment > 0) {
        text = text.left(comment).trimmed();
    }
    // Text that can't be parsed gives an invalid date, which data() checks for when sorting and
    // displaying.
    return QDateTime::fromString(text, Qt::RFC2822Date);
}

// "519 B", "12 KB", "3 MB": short enough for a narrow column.
QString ShortSize(uint64_t size) {
    if (size < 1024) {
        return QStringLiteral("%1 B").arg(size);
    }
    return QLocale().formattedDataSize(static_cast<qint64>(size), 0,
                                       QLocale::DataSizeTraditionalFormat);
}

}  // namespace

int MessageListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = rows_[static_cast<size_t>(index.row())];
    // Answered before the column is looked at, so every cell of a row gives the same result.
    if (role == MatchRole) {
        return row.matches;
    }
    const int column = index.column();
    if (role == SortRole) {
        switch (column) {
            case Attachment:
                return row.summary.hasAttachments;
            case Subject:
                return row.subject.toCaseFolded();
            case Sender:
                return row.sender.toCaseFolded();
            case Date:
                // An unreadable date gets the smallest value, which places it before real dates in
                // ascending order.
                return row.date.isValid() ? row.date.toMSecsSinceEpoch()
                                          : std::numeric_limits<qint64>::min();
            case Size:
                // The raw byte count, since as text "10 KB" would sort before "9 KB".
                return static_cast<qulonglong>(row.summary.size);
        }
        return {};
    }
    if (role == Qt::ToolTipRole && column == Attachment && row.summary.hasAttachments) {
        return tr("Has attachments");
    }
    if (role == Qt::TextAlignmentRole && column == Size) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (column) {
        case Attachment:
            return row.summary.hasAttachments ? QStringLiteral("\U0001F4CE") : QString();
        case Subject:
            return row.subject;
        case Sender:
            return row.sender;
        case Date:
            // A date that could not be parsed is shown as the message wrote it.
            return row.date.isValid()
                       ? row.date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                       : FromUtf8(row.summary.date);
        case Size:
            return ShortSize(row.summary.size);
    }
    return {};
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case Attachment:
            return QStringLiteral("\U0001F4CE");
        case Subject:
            return tr("Subject");
        case Sender:
            return tr("From");
        case Date:
            return tr("Date");
        case Size:
            return tr("Size");
    }
    return {};
}

void MessageListModel::Append(std::vector<MessageSummary>&& summaries) {
    if (summaries.empty()) {
        return;
    }
    const int first = rowCount();
    // The last row is inclusive: with 3 rows held and 2 added, the range is 3 to 4. An empty batch
    // would end before it starts, hence the early return.
    beginInsertRows({}, first, first + static_cast<int>(summaries.size()) - 1);
    for (MessageSummary& summary : summaries) {
        Row row;
        row.subject = FromUtf8(summary.subject).simplified();
        row.sender = FromUtf8(summary.sender).simplified();
        row.date = ParseDate(summary.date);
        // The move comes after subject, sender and date have been read from the summary.
        row.summary = std::move(summary);
        // Rows that arrive during a search are tested against the current word at once.
        row.matches = HeadersMatch(row);
        rows_.push_back(std::move(row));
    }
    endInsertRows();
}

bool MessageListModel::HeadersMatch(const Row& row) const {
    // An empty word matches every row, so clearing the search brings all of them back.
    return word_.isEmpty() || row.subject.contains(word_, Qt::CaseInsensitive) ||
           row.sender.contains(word_, Qt::CaseInsensitive);
}

std::vector<int> MessageListModel::StartSearch(const QString& word) {
    word_ = word.simplified();
    std::vector<int> bodiesToSearch;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // Overwrites marks from the previous search, including those set by MarkMatches.
        rows_[i].matches = HeadersMatch(rows_[i]);
        if (!rows_[i].matches) {
            bodiesToSearch.push_back(static_cast<int>(i));
        }
    }
    if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {MatchRole});
    }
    return bodiesToSearch;
}

void MessageListModel::MarkMatches(const std::vector<int>& rows) {
    for (int row : rows) {
        // Skips rows out of range or already matching, so a duplicate number sends no second
        // signal.
        if (row >= 0 && row < rowCount() && !rows_[static_cast<size_t>(row)].matches) {
            rows_[static_cast<size_t>(row)].matches = true;
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {MatchRole});
        }
    }
}
