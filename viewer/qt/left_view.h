// The tree pane of a document window: the structure of the message.
#pragma once

#include <QList>
#include <QSet>
#include <QTreeWidget>

#include "viewer/tree_sink.h"

class CQuorlenDoc;

class CLeftView : public QTreeWidget, public TreeSink {
    Q_OBJECT

  public:
    explicit CLeftView(CQuorlenDoc& document, QWidget* parent = nullptr);

    // The item data role that holds an attachment item's index (name and type items alike).
    static constexpr int kAttachmentRole = Qt::UserRole + 1;

    void OnInitialUpdate();
    CQuorlenDoc& GetDocument() { return document_; }
    // The attachment of `item`, or -1 for an item that is not one.
    static int AttachmentIndex(const QTreeWidgetItem* item);
    // The attachment of the current item, or -1.
    int CurrentAttachment() const { return AttachmentIndex(currentItem()); }

  signals:
    // Double-click or Enter on an attachment item.
    void attachmentActivated(int index);

  public:
    Item InsertItem(std::u16string_view text, Item parent, Position position) override;
    void Expand(Item item) override;

  private:
    // The group items under the top-level items that carry `title`.
    QList<QTreeWidgetItem*> Groups(const char* title) const;
    void TagAttachments();
    // The tree shows no expand marks, so a closed header group would look empty: it opens.
    void OpenHeaderGroup();

    CQuorlenDoc& document_;
    // While the tree is built its items stay out of the widget, so that no insertion has to
    // update the view; they are attached, and opened, once the tree is complete.
    bool building_ = false;
    QList<QTreeWidgetItem*> pendingTopLevel_;
    QList<QTreeWidgetItem*> pendingExpanded_;
    // Parents that have had an item put after their last child: their children may be out of
    // order, so a sorted insertion among them looks at every child.
    QSet<const QTreeWidgetItem*> unorderedParents_;
};
