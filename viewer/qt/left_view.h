// The tree pane of a document window: the structure of the message.
#pragma once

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
};
