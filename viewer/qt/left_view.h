// The tree pane of a document window: the structure of the message.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QList>
#include <QSet>
#include <QTreeWidget>

#include "viewer/tree_sink.h"

class TreeRecording;

class CQuorlenDoc;

class CLeftView : public QTreeWidget, public TreeSink {
    Q_OBJECT

  public:
    explicit CLeftView(CQuorlenDoc& document, QWidget* parent = nullptr);

    // The item data role that holds an attachment item's index (name and type items alike).
    static constexpr int kAttachmentRole = Qt::UserRole + 1;
    // The item data roles that hold where an item's bytes lie in the document's file
    // (CQuorlenDoc::FileBytes), as qulonglong offset and length; unset for an item not located.
    static constexpr int kOffsetRole = Qt::UserRole + 2;
    static constexpr int kLengthRole = Qt::UserRole + 3;
    // The role that holds the index of a file inside a container (into the document's inner
    // files), on its name and type items alike.
    static constexpr int kInnerFileRole = Qt::UserRole + 4;
    // An item shows at most this many characters of its text, then "…"; its tooltip and Copy
    // give the whole text. Laying out a value of megabytes would stall the window.
    static constexpr qsizetype kDisplayUnits = 500;
    // The tooltip gives the whole text up to this many characters (more cannot be read in one).
    static constexpr qsizetype kTooltipUnits = 64 * 1024;
    // A group shows this many children at first; an item after them shows the next as many
    // when activated, so that a message of many parts or fields opens at once.
    static constexpr int kChunkItems = 1000;

    void OnInitialUpdate();
    CQuorlenDoc& GetDocument() { return document_; }
    // The attachment of `item`, or -1 for an item that is not one.
    static int AttachmentIndex(const QTreeWidgetItem* item);
    // The attachment of the current item, or -1.
    int CurrentAttachment() const { return AttachmentIndex(currentItem()); }
    // Where the bytes `item` stands for lie in the document's file: the whole message, its
    // header fields, a field (all its folded lines, line ends included), a part from its header
    // fields to the end of its content, a uuencoded block. None for an item not located.
    static std::optional<quorlen::analysis::ByteRange> FileRange(const QTreeWidgetItem* item);
    // The same for the current item.
    std::optional<quorlen::analysis::ByteRange> CurrentFileRange() const {
        return FileRange(currentItem());
    }
    // The inner file of `item`, or -1 for an item that is not one.
    static int InnerFileIndex(const QTreeWidgetItem* item);
    int CurrentInnerFile() const { return InnerFileIndex(currentItem()); }
    // The name of the container `item` lies inside (the nearest attachment or inner file above
    // it), whose bytes are not the file's as they stand; empty for an item in no container.
    static QString ContainerOf(const QTreeWidgetItem* item);
    // The whole text of `item`, which shows it cut where it is long, and its length in UTF-16
    // units; a value the document keeps cut is read whole again for them.
    static QString FullText(const QTreeWidgetItem* item);
    static size_t WholeSize(const QTreeWidgetItem* item);
    // True for the item that stands for the children of a group not shown yet.
    static bool IsMoreItem(const QTreeWidgetItem* item);
    // Shows the next children of the group whose "more" item is `more`.
    void ShowMore(QTreeWidgetItem* more);

  signals:
    // Double-click or Enter on an attachment item.
    void attachmentActivated(int index);
    // Double-click or Enter on a file inside a container.
    void innerFileActivated(int index);

  public:
    // The texts are those of the document's tree, which live as long as the document: the
    // items keep views of them, not copies.
    Item InsertItem(std::u16string_view text, Item parent, Position position) override;
    void Expand(Item item) override;
    void Locate(Item item, quorlen::analysis::ByteRange range) override;
    void MarkFile(Item item, uint32_t file) override;

  private:
    // While the tree is built, the document's recording of it gets every call (the first
    // window's build is recorded, a later window's replayed from it): the pane numbers the
    // items as they come and, once the tree is complete, reads them from the recording in
    // place, making its widget items only as far as they are shown. A message may make millions
    // of them, so the pane keeps no more than where each node's children lie.
    static constexpr uint8_t kExpanded = 1;  // to be open once shown

    Item InsertNow(std::u16string_view text, Item parent, Position position);
    const TreeRecording& Recording() const;
    std::u16string_view TextOf(uint32_t node) const;
    // Lays the children of every node out in one array, each node's in the order the sorted
    // insertion gives.
    void OrderChildren();
    // Makes the item of node `index` and those of its first children; the items to open go to
    // `toExpand`.
    QTreeWidgetItem* Make(uint32_t index, QList<QTreeWidgetItem*>& toExpand);
    // Makes items under `item` for up to kChunkItems more children of node `index`, with a
    // "more" item after them while some are left.
    void MakeChildren(uint32_t index, QTreeWidgetItem* item, QList<QTreeWidgetItem*>& toExpand);
    // The group items under the top-level items that carry `title`.
    QList<QTreeWidgetItem*> Groups(const char* title) const;
    void TagAttachments(QTreeWidgetItem* group);
    // The tree shows no expand marks, so a closed header group would look empty: it opens.
    void OpenHeaderGroup();

    CQuorlenDoc& document_;
    // While the tree is built its items are only noted; they are made once the tree is complete,
    // and for a large group only as far as they are shown. Outside a build each insertion makes
    // its item at once.
    bool building_ = false;
    uint32_t built_ = 0;                // items numbered while the tree was built
    std::vector<uint8_t> flags_;        // kExpanded, by node
    std::vector<uint32_t> childStart_;  // where the children of node i begin in children_
    std::vector<uint32_t> children_;
    std::vector<uint32_t> shown_;                        // children of node i that have items
    std::unordered_map<uint32_t, uint32_t> innerFiles_;  // the inner file of a node, by node
    // Parents that have had an item put after their last child: their children may be out of
    // order, so a sorted insertion among them looks at every child.
    QSet<const QTreeWidgetItem*> unorderedParents_;
};
