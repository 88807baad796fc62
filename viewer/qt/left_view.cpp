#include "viewer/qt/left_view.h"

#include <algorithm>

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

const char* const kAttachmentGroup = "Attachment information";
const char* const kHeaderGroup = "Message headers";

constexpr int kMoreType = QTreeWidgetItem::UserType + 1;

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The first `units` of a text, not cutting a surrogate pair.
std::u16string_view Cut(std::u16string_view text, qsizetype units) {
    if (static_cast<qsizetype>(text.size()) <= units) {
        return text;
    }
    size_t end = static_cast<size_t>(units);
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) {
        --end;
    }
    return text.substr(0, end);
}

// An item that shows its text cut to the display length and keeps a view of the whole text,
// which its tooltip tells; nothing else is stored for it, so that a tree of many items costs
// no more.
class TreeItem : public QTreeWidgetItem {
  public:
    explicit TreeItem(std::u16string_view text) : QTreeWidgetItem(Type), text_(text) {
        SetShownText();
    }
    // An item of a text the caller may not keep: the item keeps a copy.
    explicit TreeItem(std::u16string owned)
        : QTreeWidgetItem(Type), owned_(std::move(owned)), text_(owned_) {
        SetShownText();
    }
    void SetShownText() {
        const std::u16string_view text = text_;
        const std::u16string_view shown = Cut(text, CLeftView::kDisplayUnits);
        setText(0, shown.size() < text.size() ? ToQString(shown) + QChar(0x2026) : ToQString(text));
    }
    std::u16string_view Whole() const { return text_; }
    QVariant data(int column, int role) const override {
        if (role == Qt::ToolTipRole) {
            const std::u16string_view shown = Cut(text_, CLeftView::kTooltipUnits);
            if (shown.size() == text_.size()) {
                return ToQString(text_);
            }
            return ToQString(shown) +
                   QStringLiteral("\u2026\n\n(%1 characters in all; Copy takes the whole text.)")
                       .arg(text_.size());
        }
        return QTreeWidgetItem::data(column, role);
    }

  private:
    std::u16string owned_;
    std::u16string_view text_;
};

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// Stands after the shown children of a group for those not shown yet.
class MoreItem : public QTreeWidgetItem {
  public:
    explicit MoreItem(uint32_t node) : QTreeWidgetItem(kMoreType), node_(node) {}
    uint32_t Node() const { return node_; }
    void SetLeft(size_t left) {
        setText(0, QStringLiteral("\u2026 %1 more (Enter or double-click shows %2)")
                       .arg(left)
                       .arg(std::min<size_t>(left, CLeftView::kChunkItems)));
    }

  private:
    uint32_t node_;
};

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
        if (IsMoreItem(item)) {
            ShowMore(item);
            return;
        }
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
    nodes_.emplace_back();
}

void CLeftView::OnInitialUpdate() {
    building_ = true;
    TreeBuilder::OnInitialUpdate(document_, *this);
    building_ = false;
    OrderChildren();
    // The items are made outside the widget, so that no insertion has to update the view, and
    // attached, and opened, once they are all there.
    QList<QTreeWidgetItem*> toExpand;
    QList<QTreeWidgetItem*> topLevel;
    for (uint32_t child : nodes_[0].children) {
        topLevel.append(Make(child, toExpand));
    }
    nodes_[0].shown = static_cast<uint32_t>(nodes_[0].children.size());
    addTopLevelItems(topLevel);
    for (QTreeWidgetItem* item : toExpand) {
        item->setExpanded(true);
    }
    for (QTreeWidgetItem* group : Groups(kAttachmentGroup)) {
        TagAttachments(group);
    }
    OpenHeaderGroup();
}

TreeSink::Item CLeftView::InsertItem(std::u16string_view text, Item parent, Position position) {
    if (!building_) {
        return InsertNow(text, parent, position);
    }
    // A handle never given out stands for the root, as in every sink.
    const auto parentIndex = parent > kRoot && static_cast<size_t>(parent) < nodes_.size()
                                 ? static_cast<uint32_t>(parent)
                                 : 0u;
    Node node;
    node.text = text;
    node.parent = parentIndex;
    node.sorted = position == Position::Sort;
    nodes_.push_back(std::move(node));
    const auto index = static_cast<uint32_t>(nodes_.size() - 1);
    nodes_[parentIndex].children.push_back(index);
    return static_cast<Item>(index);
}

void CLeftView::Expand(Item item) {
    if (!building_) {
        if (item != kRoot) {
            reinterpret_cast<QTreeWidgetItem*>(item)->setExpanded(true);
        }
        return;
    }
    if (item > kRoot && static_cast<size_t>(item) < nodes_.size()) {
        nodes_[static_cast<size_t>(item)].expanded = true;
    }
}

// Outside a build each insertion makes its item at once, in the same order: before the first
// sibling that compares greater, found by halving while every sibling came in sorted.
TreeSink::Item CLeftView::InsertNow(std::u16string_view text, Item parent, Position position) {
    auto* item = new TreeItem(std::u16string(text));
    QTreeWidgetItem* parentItem =
        parent == kRoot ? invisibleRootItem() : reinterpret_cast<QTreeWidgetItem*>(parent);
    const int count = parentItem->childCount();
    int index = count;
    const auto greater = [&](int i) {
        return CompareIgnoringCase(View(FullText(parentItem->child(i))), text) > 0;
    };
    if (position == Position::Last) {
        if (count > 0) {
            unorderedParents_.insert(parentItem);
        }
    } else if (!unorderedParents_.contains(parentItem)) {
        int low = 0;
        int high = count;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (greater(middle)) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        index = low;
    } else {
        for (int i = 0; i < count; ++i) {
            if (greater(i)) {
                index = i;
                break;
            }
        }
    }
    parentItem->insertChild(index, item);
    return reinterpret_cast<Item>(item);
}

// Sorted insertion puts an item before the first sibling whose text compares greater: among
// siblings that all came in sorted that is a stable sort, done once. Siblings of both kinds
// follow the insertions one by one, as they came.
void CLeftView::OrderChildren() {
    const auto greater = [this](uint32_t a, uint32_t b) {
        return CompareIgnoringCase(nodes_[a].text, nodes_[b].text) > 0;
    };
    for (Node& node : nodes_) {
        std::vector<uint32_t>& children = node.children;
        const bool anySorted = std::any_of(children.begin(), children.end(),
                                           [this](uint32_t c) { return nodes_[c].sorted; });
        const bool allSorted = std::all_of(children.begin(), children.end(),
                                           [this](uint32_t c) { return nodes_[c].sorted; });
        if (!anySorted) {
            continue;
        }
        if (allSorted) {
            std::stable_sort(children.begin(), children.end(),
                             [&](uint32_t a, uint32_t b) { return greater(b, a); });
            continue;
        }
        std::vector<uint32_t> ordered;
        ordered.reserve(children.size());
        bool unordered = false;  // an item was put last, so the children may be out of order
        for (uint32_t child : children) {
            if (!nodes_[child].sorted) {
                unordered = unordered || !ordered.empty();
                ordered.push_back(child);
                continue;
            }
            auto at = unordered
                          ? std::find_if(ordered.begin(), ordered.end(),
                                         [&](uint32_t o) { return greater(o, child); })
                          : std::upper_bound(ordered.begin(), ordered.end(), child,
                                             [&](uint32_t c, uint32_t o) { return greater(o, c); });
            ordered.insert(at, child);
        }
        children = std::move(ordered);
    }
}

QTreeWidgetItem* CLeftView::Make(uint32_t index, QList<QTreeWidgetItem*>& toExpand) {
    auto* item = new TreeItem(nodes_[index].text);
    nodes_[index].item = item;
    if (nodes_[index].expanded) {
        toExpand.append(item);
    }
    MakeChildren(index, toExpand);
    return item;
}

void CLeftView::MakeChildren(uint32_t index, QList<QTreeWidgetItem*>& toExpand) {
    QTreeWidgetItem* item = nodes_[index].item;
    const size_t total = nodes_[index].children.size();
    const size_t from = nodes_[index].shown;
    const size_t to = std::min(total, from + kChunkItems);
    QTreeWidgetItem* more = nullptr;
    if (item->childCount() > 0 && IsMoreItem(item->child(item->childCount() - 1))) {
        more = item->takeChild(item->childCount() - 1);
    }
    QList<QTreeWidgetItem*> made;
    made.reserve(static_cast<qsizetype>(to - from));
    for (size_t k = from; k < to; ++k) {
        made.append(Make(nodes_[index].children[k], toExpand));
    }
    item->addChildren(made);
    nodes_[index].shown = static_cast<uint32_t>(to);
    if (to < total) {
        if (more == nullptr) {
            more = new MoreItem(index);
        }
        static_cast<MoreItem*>(more)->SetLeft(total - to);
        item->addChild(more);
    } else {
        delete more;
    }
}

void CLeftView::ShowMore(QTreeWidgetItem* more) {
    if (!IsMoreItem(more)) {
        return;
    }
    const uint32_t index = static_cast<MoreItem*>(more)->Node();
    const int first = static_cast<int>(nodes_[index].shown);
    QList<QTreeWidgetItem*> toExpand;
    MakeChildren(index, toExpand);
    for (QTreeWidgetItem* item : toExpand) {
        item->setExpanded(true);
    }
    QTreeWidgetItem* group = nodes_[index].item;
    if (group->text(0) == QLatin1String(kAttachmentGroup)) {
        TagAttachments(group);
    }
    // The first of the items just shown takes the place of the "more" item.
    if (first < group->childCount()) {
        setCurrentItem(group->child(first));
    }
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
void CLeftView::TagAttachments(QTreeWidgetItem* group) {
    for (int item = 0; item < group->childCount(); ++item) {
        QTreeWidgetItem* child = group->child(item);
        if (!IsMoreItem(child) && !child->data(0, kAttachmentRole).isValid()) {
            child->setData(0, kAttachmentRole, item / 2);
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

QString CLeftView::FullText(const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return {};
    }
    if (item->type() == QTreeWidgetItem::Type) {
        if (const auto* tree = dynamic_cast<const TreeItem*>(item)) {
            return ToQString(tree->Whole());
        }
    }
    return item->text(0);
}

bool CLeftView::IsMoreItem(const QTreeWidgetItem* item) {
    return item != nullptr && item->type() == kMoreType;
}
