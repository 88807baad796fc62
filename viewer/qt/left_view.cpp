#include "viewer/qt/left_view.h"

#include <QHeaderView>

#include "viewer/tree_builder.h"

namespace {

// Lines join the items, the root included, but no item carries an expand button: branches open
// by double-click or from the keyboard.
const char* const kBranchStyle = R"(
QTreeView::branch:has-siblings:!adjoins-item { border-image: url(:/tree/vline.png) 0; }
QTreeView::branch:has-siblings:adjoins-item { border-image: url(:/tree/branch-more.png) 0; }
QTreeView::branch:!has-children:!has-siblings:adjoins-item,
QTreeView::branch:has-children:!has-siblings:closed,
QTreeView::branch:open:has-children:!has-siblings { border-image: url(:/tree/branch-end.png) 0; }
QTreeView::branch:has-children:!has-siblings:closed,
QTreeView::branch:closed:has-children:has-siblings,
QTreeView::branch:open:has-children:!has-siblings,
QTreeView::branch:open:has-children:has-siblings { image: none; }
)";

QTreeWidgetItem* ToItem(TreeSink::Item item) {
    return reinterpret_cast<QTreeWidgetItem*>(item);
}

const char* const kAttachmentGroup = "Attachment information";
const char* const kHeaderGroup = "Message headers";

// An item whose tooltip is its whole text, for values wider than the pane; nothing is stored
// for it, so that a tree of many items costs no more.
class TreeItem : public QTreeWidgetItem {
  public:
    explicit TreeItem(const QString& text) : QTreeWidgetItem(QStringList{text}) {}
    QVariant data(int column, int role) const override {
        if (role == Qt::ToolTipRole) {
            return QTreeWidgetItem::data(column, Qt::DisplayRole);
        }
        return QTreeWidgetItem::data(column, role);
    }
};

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

CLeftView::CLeftView(CQuorlenDoc& document, QWidget* parent)
    : QTreeWidget(parent), document_(document) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAccessibleName(QStringLiteral("Message structure"));
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const int index = AttachmentIndex(item);
        if (index >= 0) {
            emit attachmentActivated(index);
        }
    });
    setStyleSheet(QString::fromLatin1(kBranchStyle));
    // Long values scroll sideways instead of being cut off.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CLeftView::OnInitialUpdate() {
    building_ = true;
    TreeBuilder::OnInitialUpdate(document_, *this);
    building_ = false;
    addTopLevelItems(pendingTopLevel_);
    for (QTreeWidgetItem* item : pendingExpanded_) {
        item->setExpanded(true);
    }
    pendingTopLevel_.clear();
    pendingExpanded_.clear();
    TagAttachments();
    OpenHeaderGroup();
}

QList<QTreeWidgetItem*> CLeftView::Groups(const char* title) const {
    QList<QTreeWidgetItem*> groups;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = topLevelItem(i);
        for (int k = 0; k < root->childCount(); ++k) {
            if (root->child(k)->text(0) == QLatin1String(title)) {
                groups.append(root->child(k));
            }
        }
    }
    return groups;
}

void CLeftView::OpenHeaderGroup() {
    for (QTreeWidgetItem* group : Groups(kHeaderGroup)) {
        if (group->childCount() > 0) {
            group->setExpanded(true);
        }
    }
}

// The attachments are listed as name and type items, one pair per attachment in index order,
// under the group item; each item of a pair gets that index. A later window's tree is replayed
// into this same pane class, so it is tagged the same way.
void CLeftView::TagAttachments() {
    for (QTreeWidgetItem* group : Groups(kAttachmentGroup)) {
        for (int item = 0; item < group->childCount(); ++item) {
            group->child(item)->setData(0, kAttachmentRole, item / 2);
        }
    }
}

int CLeftView::AttachmentIndex(const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return -1;
    }
    const QVariant tag = item->data(0, kAttachmentRole);
    return tag.isValid() ? tag.toInt() : -1;
}

TreeSink::Item CLeftView::InsertItem(std::u16string_view text, Item parent, Position position) {
    const QString label = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    auto* item = new TreeItem(label);
    if (parent == kRoot && building_) {
        // Top-level items are put in order once the build is over (only Last is used there).
        pendingTopLevel_.append(item);
        return reinterpret_cast<Item>(item);
    }
    QTreeWidgetItem* parentItem = parent == kRoot ? invisibleRootItem() : ToItem(parent);
    const int count = parentItem->childCount();
    int index = count;
    if (position == Position::Last) {
        if (count > 0) {
            unorderedParents_.insert(parentItem);
        }
    } else if (!unorderedParents_.contains(parentItem)) {
        // Every child came in sorted, so they are in order: the first one that compares greater
        // is found by halving.
        int low = 0;
        int high = count;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (CompareIgnoringCase(View(parentItem->child(middle)->text(0)), text) > 0) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        index = low;
    } else {
        // Sorted insertion goes before the first sibling that compares greater, in the order
        // that every tree of the program shares.
        for (int i = 0; i < count; ++i) {
            if (CompareIgnoringCase(View(parentItem->child(i)->text(0)), text) > 0) {
                index = i;
                break;
            }
        }
    }
    parentItem->insertChild(index, item);
    return reinterpret_cast<Item>(item);
}

void CLeftView::Expand(Item item) {
    if (item == kRoot) {
        return;
    }
    if (building_) {
        pendingExpanded_.append(ToItem(item));
    } else {
        ToItem(item)->setExpanded(true);
    }
}
