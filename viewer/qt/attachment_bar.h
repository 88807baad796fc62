// The attachment bar under the message: one entry per attachment with the desktop's icon for its
// type, its name and size, Open and Save; Save All for the lot; an entry dragged to the file
// manager gives it the decoded file.
#pragma once

#include <vector>

#include <QWidget>

#include "viewer/attachment_summary.h"

class QLabel;
class QPushButton;

class AttachmentBar : public QWidget {
    Q_OBJECT

  public:
    explicit AttachmentBar(QWidget* parent = nullptr);

    // The bar hides itself for a message without attachments. The entries are read from
    // `message` as they are shown, so it must outlive the bar's entries.
    void Show(CKV_Msg& message);
    int EntryCount() const { return static_cast<int>(entries_.size()); }
    QWidget* Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }

    // The icon of the desktop's theme for a MIME type, or the generic one of its kind.
    static QIcon TypeIcon(const QString& type, const QString& name);

  signals:
    void openRequested(int index);
    void saveRequested(int index);
    void saveAllRequested();
    // A drag of entry `index` began; the receiver decodes it and starts the drag.
    void dragRequested(int index, QWidget* source);

  private:
    QWidget* MakeEntry(int32_t index);
    // Adds the next page of entries; the rest wait behind the "more" button.
    void ShowMore();

    // Entries are widgets with an icon each: a message of thousands of parts gets them a page at
    // a time, so opening it never waits for all of them.
    static constexpr size_t kEntriesPerPage = 50;

    QLabel* title_ = nullptr;
    QWidget* list_ = nullptr;
    QPushButton* saveAll_ = nullptr;
    QPushButton* more_ = nullptr;
    CKV_Msg* message_ = nullptr;
    size_t count_ = 0;
    std::vector<QWidget*> entries_;
};
