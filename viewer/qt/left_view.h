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

    void OnInitialUpdate();
    CQuorlenDoc& GetDocument() { return document_; }

    Item InsertItem(std::u16string_view text, Item parent, Position position) override;
    void Expand(Item item) override;

  private:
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
