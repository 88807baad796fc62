#include "viewer/qt/left_view.h"

#include <algorithm>

#include <QHeaderView>

#include "viewer/quorlen_doc.h"
#include "viewer/tree_builder.h"
#include "viewer/tree_recording.h"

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

// A text as the pane draws it: a control character other than tab (a NUL byte of a header
// value, an ESC) as its control picture, which a tree row would otherwise not show at all.
QString Drawn(std::u16string_view text) {
    QString drawn = ToQString(text);
    for (QChar& c : drawn) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 && unit != u'\t') {
            c = QChar(static_cast<char16_t>(0x2400 + unit));
        } else if (unit == 0x7F) {
            c = QChar(0x2421);
        }
    }
    return drawn;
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
    // An item whose text the document's tree keeps cut: `text` is its start, and node `node`
    // of the recording reads the whole again.
    TreeItem(std::u16string_view text, uint32_t node)
        : QTreeWidgetItem(Type), text_(text), cut_(true), node_(node) {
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
        setText(0, shown.size() < text.size() || cut_ ? Drawn(shown) + QChar(0x2026) : Drawn(text));
    }
    // The text as kept: the whole of it, or its start for an item kept cut.
    std::u16string_view Kept() const { return text_; }
    bool IsCut() const { return cut_; }
    uint32_t Node() const { return node_; }
    QVariant data(int column, int role) const override {
        if (role == Qt::ToolTipRole) {
            const std::u16string_view shown = Cut(text_, CLeftView::kTooltipUnits);
            if (shown.size() == text_.size() && !cut_) {
                return Drawn(text_);
            }
            return Drawn(shown) +
                   QStringLiteral("\u2026\n\n(%1 characters in all; Copy takes the whole text.)")
                       .arg(CLeftView::WholeSize(this));
        }
        return QTreeWidgetItem::data(column, role);
    }

  private:
    std::u16string owned_;
    std::u16string_view text_;
    bool cut_ = false;
    uint32_t node_ = 0;
};

// The tooltip shows no more than the document's tree keeps of a long value.
static_assert(CLeftView::kTooltipUnits <= TreeRecording::kKeptUnits);

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// Stands after the shown children of a group for those not shown yet.
class MoreItem : public QTreeWidgetItem {
  public:
    explicit MoreItem(uint32_t node) : QTreeWidgetItem(kMoreType), node_(node) {}
    uint32_t Node() const { return node_; }
    void SetLeft(size_t left) {
        setText(0, QStringLiteral("\u2026 %1 more items (Enter or double-click shows the next %2)")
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
        } else if (const int inner = InnerFileIndex(item); inner >= 0) {
            emit innerFileActivated(inner);
        }
    });
    setStyleSheet(QString::fromLatin1(kBranchStyle));
    // Long values scroll sideways instead of being cut off.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

const TreeRecording& CLeftView::Recording() const {
    return document_.structureTree;
}

std::u16string_view CLeftView::TextOf(uint32_t node) const {
    return Recording().TextOf(node);
}

void CLeftView::OnInitialUpdate() {
    building_ = true;
    built_ = 0;
    TreeBuilder::OnInitialUpdate(document_, *this);
    building_ = false;
    OrderChildren();
    for (const uint32_t node : Recording().Expanded()) {
        if (node < flags_.size()) {
            flags_[node] |= kExpanded;
        }
    }
    for (const TreeRecording::Marked& marked : Recording().Marks()) {
        innerFiles_[marked.item] = marked.file;
    }
    // The items are made outside the widget, so that no insertion has to update the view, and
    // attached, and opened, once they are all there.
    QList<QTreeWidgetItem*> toExpand;
    QList<QTreeWidgetItem*> topLevel;
    for (uint32_t k = childStart_[0]; k < childStart_[1]; ++k) {
        topLevel.append(Make(children_[k], toExpand));
    }
    shown_[0] = childStart_[1] - childStart_[0];
    addTopLevelItems(topLevel);
    for (QTreeWidgetItem* item : toExpand) {
        item->setExpanded(true);
    }
    for (QTreeWidgetItem* group : Groups(kAttachmentGroup)) {
        TagAttachments(group);
    }
    OpenHeaderGroup();
}

// While the tree is built the document's recording keeps every call: the pane only numbers the
// items, as the recording does.
TreeSink::Item CLeftView::InsertItem(std::u16string_view text, Item parent, Position position) {
    if (!building_) {
        return InsertNow(text, parent, position);
    }
    return static_cast<Item>(++built_);
}

void CLeftView::Expand(Item item) {
    if (!building_ && item != kRoot) {
        reinterpret_cast<QTreeWidgetItem*>(item)->setExpanded(true);
    }
}

void CLeftView::MarkFile(Item item, uint32_t file) {
    if (!building_ && item != kRoot) {
        reinterpret_cast<QTreeWidgetItem*>(item)->setData(0, kInnerFileRole, file);
    }
}

QString CLeftView::ContainerOf(const QTreeWidgetItem* item) {
    for (const QTreeWidgetItem* above = item != nullptr ? item->parent() : nullptr;
         above != nullptr; above = above->parent()) {
        if (AttachmentIndex(above) >= 0 || InnerFileIndex(above) >= 0) {
            return FullText(above);
        }
    }
    return {};
}

int CLeftView::InnerFileIndex(const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return -1;
    }
    const QVariant tag = item->data(0, kInnerFileRole);
    return tag.isValid() ? tag.toInt() : -1;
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
    const TreeRecording& recording = Recording();
    // The recording holds what this build numbered, a replayed one no more.
    const auto count = static_cast<uint32_t>(std::min<size_t>(built_, recording.ItemCount()) + 1);
    const auto parentOf = [&recording, count](uint32_t node) {
        const uint32_t parent = recording.ParentOf(node);
        return parent < count ? parent : 0u;
    };
    flags_.assign(count, 0);
    childStart_.assign(count + 1, 0);
    for (uint32_t i = 1; i < count; ++i) {
        ++childStart_[parentOf(i) + 1];
    }
    for (uint32_t i = 0; i < count; ++i) {
        childStart_[i + 1] += childStart_[i];
    }
    children_.assign(count > 0 ? count - 1 : 0, 0);
    {
        std::vector<uint32_t> next(childStart_.begin(), childStart_.end() - 1);
        for (uint32_t i = 1; i < count; ++i) {  // in insertion order
            children_[next[parentOf(i)]++] = i;
        }
    }
    shown_.assign(count, 0);
    const auto greater = [this](uint32_t a, uint32_t b) {
        return CompareIgnoringCase(TextOf(a), TextOf(b)) > 0;
    };
    const auto sorted = [&recording](uint32_t c) { return recording.IsSorted(c); };
    for (uint32_t node = 0; node < count; ++node) {
        const auto begin = children_.begin() + childStart_[node];
        const auto end = children_.begin() + childStart_[node + 1];
        if (std::none_of(begin, end, sorted)) {
            continue;
        }
        if (std::all_of(begin, end, sorted)) {
            std::stable_sort(begin, end, [&](uint32_t a, uint32_t b) { return greater(b, a); });
            continue;
        }
        std::vector<uint32_t> ordered;
        ordered.reserve(static_cast<size_t>(end - begin));
        bool unordered = false;  // an item was put last, so the children may be out of order
        for (auto it = begin; it != end; ++it) {
            const uint32_t child = *it;
            if (!sorted(child)) {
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
        std::copy(ordered.begin(), ordered.end(), begin);
    }
}

namespace {

void SetRange(QTreeWidgetItem* item, quorlen::analysis::ByteRange range) {
    item->setData(0, CLeftView::kOffsetRole, QVariant::fromValue<qulonglong>(range.offset));
    item->setData(0, CLeftView::kLengthRole, QVariant::fromValue<qulonglong>(range.length));
}

}  // namespace

void CLeftView::Locate(Item item, quorlen::analysis::ByteRange range) {
    if (!building_ && item != kRoot) {
        SetRange(reinterpret_cast<QTreeWidgetItem*>(item), range);
    }
}

std::optional<quorlen::analysis::ByteRange> CLeftView::FileRange(const QTreeWidgetItem* item) {
    if (item == nullptr || IsMoreItem(item)) {
        return std::nullopt;
    }
    const QVariant offset = item->data(0, kOffsetRole);
    const QVariant length = item->data(0, kLengthRole);
    if (!offset.isValid() || !length.isValid()) {
        return std::nullopt;
    }
    return quorlen::analysis::ByteRange{offset.toULongLong(), length.toULongLong()};
}

QTreeWidgetItem* CLeftView::Make(uint32_t index, QList<QTreeWidgetItem*>& toExpand) {
    auto* item =
        Recording().IsCut(index) ? new TreeItem(TextOf(index), index) : new TreeItem(TextOf(index));
    if (const std::optional<KeptRange> range = Recording().RangeOf(index)) {
        SetRange(item, range->Range());
    }
    if (const auto file = innerFiles_.find(index); file != innerFiles_.end()) {
        item->setData(0, kInnerFileRole, file->second);
    }
    if ((flags_[index] & kExpanded) != 0) {
        toExpand.append(item);
    }
    MakeChildren(index, item, toExpand);
    return item;
}

void CLeftView::MakeChildren(uint32_t index, QTreeWidgetItem* item,
                             QList<QTreeWidgetItem*>& toExpand) {
    const uint32_t total = childStart_[index + 1] - childStart_[index];
    const uint32_t from = shown_[index];
    const uint32_t to = std::min<uint32_t>(total, from + kChunkItems);
    QTreeWidgetItem* more = nullptr;
    if (item->childCount() > 0 && IsMoreItem(item->child(item->childCount() - 1))) {
        more = item->takeChild(item->childCount() - 1);
    }
    QList<QTreeWidgetItem*> made;
    made.reserve(to - from);
    for (uint32_t k = from; k < to; ++k) {
        made.append(Make(children_[childStart_[index] + k], toExpand));
    }
    item->addChildren(made);
    shown_[index] = to;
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
    if (!IsMoreItem(more) || more->parent() == nullptr) {
        return;
    }
    const uint32_t index = static_cast<MoreItem*>(more)->Node();
    QTreeWidgetItem* group = more->parent();
    const int first = static_cast<int>(shown_[index]);
    QList<QTreeWidgetItem*> toExpand;
    MakeChildren(index, group, toExpand);
    for (QTreeWidgetItem* item : toExpand) {
        item->setExpanded(true);
    }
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

size_t CLeftView::WholeSize(const QTreeWidgetItem* item) {
    const auto* tree = dynamic_cast<const TreeItem*>(item);
    if (tree == nullptr) {
        return item != nullptr ? static_cast<size_t>(item->text(0).size()) : 0;
    }
    const auto* view = dynamic_cast<const CLeftView*>(tree->treeWidget());
    if (tree->IsCut() && view != nullptr) {
        const CQuorlenDoc& document = view->document_;
        if (const std::optional<size_t> size =
                document.structureTree.WholeSize(tree->Node(), document.message)) {
            return *size;
        }
    }
    return tree->Kept().size();
}

QString CLeftView::FullText(const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return {};
    }
    if (item->type() == QTreeWidgetItem::Type) {
        if (const auto* tree = dynamic_cast<const TreeItem*>(item)) {
            // A long value is read whole again from the document only when it is asked for.
            const auto* view = dynamic_cast<const CLeftView*>(tree->treeWidget());
            if (tree->IsCut() && view != nullptr) {
                const CQuorlenDoc& document = view->document_;
                if (const std::optional<std::u16string> whole =
                        document.structureTree.WholeText(tree->Node(), document.message)) {
                    return ToQString(*whole);
                }
            }
            return ToQString(tree->Kept());
        }
    }
    return item->text(0);
}

bool CLeftView::IsMoreItem(const QTreeWidgetItem* item) {
    return item != nullptr && item->type() == kMoreType;
}
