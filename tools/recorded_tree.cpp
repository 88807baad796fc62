// The recorded tree and its printed form.
#include "tools/recorded_tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/utf8.h"

namespace dump {

RecordedTree::RecordedTree() : entries_(1) {}

TreeSink::Item RecordedTree::InsertItem(std::u16string_view text, Item parent, Position position) {
    return Insert(texts_.Keep(text), parent, position);
}

TreeSink::Item RecordedTree::InsertTakenItem(std::u16string text, Item parent, Position position) {
    return Insert(texts_.Take(std::move(text)), parent, position);
}

TreeSink::Item RecordedTree::Insert(std::u16string_view text, Item parent, Position position) {
    if (parent < 0 || static_cast<size_t>(parent) >= entries_.size()) {
        parent = kRoot;
    }
    const Item item = static_cast<Item>(entries_.size());
    const Entry& above = entries_[static_cast<size_t>(parent)];
    const uint16_t level =
        parent == kRoot ? 0 : static_cast<uint16_t>(std::min<int>(above.level + 1, UINT16_MAX));
    entries_.push_back(
        {text, static_cast<uint32_t>(parent), level, position == Position::Sort, false});
    // The printed line of an ASCII text: indent, mark, text and line end.
    renderSizeHint_ += 2 * size_t{level} + 3 + text.size();
    return item;
}

void RecordedTree::Expand(Item item) {
    if (item > kRoot && static_cast<size_t>(item) < entries_.size()) {
        entries_[static_cast<size_t>(item)].expanded = true;
    }
}

bool RecordedTree::Greater(uint32_t a, uint32_t b) const {
    return CompareIgnoringCase(entries_[a].text, entries_[b].text) > 0;
}

RecordedTree::Order RecordedTree::WorkOutOrder() const {
    // The children of each parent gathered together, in the order of their insertion.
    Order order;
    order.start.assign(entries_.size() + 1, 0);
    for (size_t i = 1; i < entries_.size(); ++i) {
        ++order.start[entries_[i].parent + 1];
    }
    for (size_t i = 1; i < order.start.size(); ++i) {
        order.start[i] += order.start[i - 1];
    }
    order.children.resize(entries_.size() - 1);
    std::vector<uint32_t> next(order.start.begin(), order.start.end() - 1);
    for (size_t i = 1; i < entries_.size(); ++i) {
        order.children[next[entries_[i].parent]++] = static_cast<uint32_t>(i);
    }
    for (size_t parent = 0; parent < entries_.size(); ++parent) {
        const std::span<uint32_t> siblings(order.children.data() + order.start[parent],
                                           order.start[parent + 1] - order.start[parent]);
        if (siblings.size() > 1) {
            OrderSiblings(siblings);
        }
    }
    return order;
}

namespace {

// A sibling to be put in order: its text, its item, which orders equal texts, and the chunk
// of its text being compared.
struct SortKey {
    std::u16string_view text;
    uint32_t item = 0;
    uint64_t chunk = 0;
};

constexpr size_t kChunkUnits = 3;
constexpr unsigned kChunkUnitBits = 21;  // a folded unit plus one, or 0 past the end
constexpr uint64_t kLastUnitOfChunk = (uint64_t{1} << kChunkUnitBits) - 1;

// The units of a text from `depth` on, folded, so that chunks compare as their texts do: a
// unit past the end reads 0, before every unit, and a text before the longer ones it begins.
uint64_t ChunkAt(std::u16string_view text, size_t depth) {
    auto unit = [&text](size_t i) { return uint64_t{TreeSink::FoldCase(text[i])} + 1; };
    if (text.size() >= depth + kChunkUnits) {
        return unit(depth) << (2 * kChunkUnitBits) | unit(depth + 1) << kChunkUnitBits |
               unit(depth + 2);
    }
    uint64_t chunk = 0;
    for (size_t i = depth; i < depth + kChunkUnits; ++i) {
        chunk <<= kChunkUnitBits;
        if (i < text.size()) {
            chunk |= unit(i);
        }
    }
    return chunk;
}

// Puts keys in order of their texts ignoring case, equal texts in order of their items: a
// radix sort from the first unit on, which sorts a range by one chunk of units and then each
// run of equal chunks by the next, so that a long shared start is read once per key rather
// than once per comparison.
void SortKeys(std::span<SortKey> keys) {
    struct Range {
        size_t begin;
        size_t end;
        size_t depth;  // every key of the range is equal ignoring case before this unit
    };
    const auto byChunk = [](const SortKey& a, const SortKey& b) { return a.chunk < b.chunk; };
    const auto byItem = [](const SortKey& a, const SortKey& b) { return a.item < b.item; };
    if (keys.size() < 2) {
        return;
    }
    std::vector<Range> pending{{0, keys.size(), 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        const std::span<SortKey> part = keys.subspan(range.begin, range.end - range.begin);
        // Units every key has alike need no sorting: the chunk is taken after them.
        const std::u16string_view first = part.front().text.substr(range.depth);
        size_t shared = first.size();
        for (const SortKey& key : part.subspan(1)) {
            shared = std::min(shared, TreeSink::SharedStart(first, key.text.substr(range.depth)));
        }
        const size_t depth = range.depth + shared;
        for (SortKey& key : part) {
            key.chunk = ChunkAt(key.text, depth);
        }
        const auto differs = [](const SortKey& a, const SortKey& b) { return a.chunk != b.chunk; };
        if (std::adjacent_find(part.begin(), part.end(), differs) != part.end()) {
            std::sort(part.begin(), part.end(), byChunk);
        }
        // A run of equal chunks whose texts end within them is equal to the end, which leaves
        // the items to order it; any other run goes on to the next chunk.
        for (size_t run = 0; run < part.size();) {
            size_t runEnd = run + 1;
            while (runEnd < part.size() && part[runEnd].chunk == part[run].chunk) {
                ++runEnd;
            }
            if (runEnd - run > 1) {
                if ((part[run].chunk & kLastUnitOfChunk) == 0) {
                    std::sort(part.begin() + run, part.begin() + runEnd, byItem);
                } else {
                    pending.push_back(
                        {range.begin + run, range.begin + runEnd, depth + kChunkUnits});
                }
            }
            run = runEnd;
        }
    }
}

}  // namespace

void RecordedTree::OrderSiblings(std::span<uint32_t> siblings) const {
    // The list after k insertions is a reordering of the first k, so it is built in place.
    // A sorted insertion goes before the first sibling whose text compares greater; while
    // every child came in sorted, that is a stable sort of them, which keeps equals in the
    // order they came in.
    auto sorted = [this](uint32_t item) { return entries_[item].sorted; };
    const auto firstLast = std::find_if_not(siblings.begin(), siblings.end(), sorted);
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(firstLast - siblings.begin()));
    for (auto it = siblings.begin(); it != firstLast; ++it) {
        keys.push_back({entries_[*it].text, *it});
    }
    SortKeys(keys);
    std::transform(keys.begin(), keys.end(), siblings.begin(),
                   [](const SortKey& key) { return key.item; });
    // After that, a child that came in last stays after those before it, and a sorted one
    // moves before the first greater one.
    for (auto next = firstLast; next != siblings.end(); ++next) {
        const uint32_t item = *next;
        if (sorted(item)) {
            const auto before = std::find_if(
                siblings.begin(), next, [&](uint32_t sibling) { return Greater(sibling, item); });
            std::rotate(before, next, next + 1);
        }
    }
}

std::string RecordedTree::Render() const {
    std::string out;
    out.reserve(renderSizeHint_);
    RenderTo([&out](std::string_view lines) { out.append(lines); });
    return out;
}

void RecordedTree::RenderTo(const std::function<void(std::string_view)>& write) const {
    // Lines go out in pieces of about this size, so a large tree needs no copy of its own.
    constexpr size_t kPiece = 32 * 1024;
    const Order order = WorkOutOrder();
    std::string out;
    out.reserve(std::min(renderSizeHint_, 2 * kPiece));
    // Depth-first without recursion: for each level, the next child to print and the end of
    // its siblings; the stack's height less one is the level printed.
    std::vector<std::pair<uint32_t, uint32_t>> pending{{order.start[0], order.start[1]}};
    while (!pending.empty()) {
        auto& [next, end] = pending.back();
        if (next == end) {
            pending.pop_back();
            continue;
        }
        const uint32_t item = order.children[next++];
        const Entry& entry = entries_[item];
        out.append(2 * (pending.size() - 1), ' ');
        out.append(entry.expanded ? "+ " : "- ");
        // A long text (a header value of many megabytes) goes out in slices as well; a
        // surrogate pair stays within one slice.
        for (std::u16string_view text = entry.text; !text.empty();) {
            size_t take = std::min(kPiece, text.size());
            if (take < text.size() && text[take - 1] >= 0xD800 && text[take - 1] <= 0xDBFF) {
                ++take;
            }
            AppendEscapedUtf8(text.substr(0, take), out);
            text.remove_prefix(take);
            if (out.size() >= kPiece) {
                write(out);
                out.clear();
            }
        }
        out.push_back('\n');
        if (out.size() >= kPiece) {
            write(out);
            out.clear();
        }
        if (order.start[item] < order.start[item + 1]) {
            pending.emplace_back(order.start[item], order.start[item + 1]);
        }
    }
    if (!out.empty()) {
        write(out);
    }
}

namespace {

constexpr char16_t kDelete = 0x7F;
constexpr char16_t kFirstC1 = 0x80;  // C1 runs from here to kLastC1
constexpr char16_t kLastC1 = 0x9F;

constexpr bool NeedsEscape(char16_t c) {
    return c == u'\\' || (c < 0x20 && c != u'\t') || (c >= kDelete && c <= kLastC1);
}

// The escape of a code unit that needs one.
std::string EscapeOf(char16_t c) {
    constexpr char kHex[] = "0123456789ABCDEF";
    switch (c) {
        case u'\r':
            return "\\r";
        case u'\n':
            return "\\n";
        case u'\\':
            return "\\\\";
        default:
            break;
    }
    if (c < kFirstC1) {
        return {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    }
    return {'\\', 'u', '{', '0', '0', kHex[c >> 4], kHex[c & 0xF], '}'};
}

}  // namespace

// The ASCII units that print as they stand, looked up rather than tested one rule after another.
constexpr std::array<bool, kDelete> kPlainAscii = [] {
    std::array<bool, kDelete> plain{};
    for (char16_t c = 0; c < kDelete; ++c) {
        plain[c] = !NeedsEscape(c);
    }
    return plain;
}();

bool IsPlainAscii(char16_t c) {
    return c < kDelete && kPlainAscii[c];
}

namespace {

// Eight units tested at once with the compiler's vector types (SSE2 on x86-64; plain code where
// the target has none).
using Units8 = uint16_t __attribute__((vector_size(16)));
constexpr size_t kBlockUnits = sizeof(Units8) / sizeof(char16_t);

// Whether every unit of a block prints as it stands.
bool BlockIsPlain(const char16_t* units) {
    Units8 v;
    std::memcpy(&v, units, sizeof v);
    auto splat = [](char16_t c) { return Units8{} + static_cast<uint16_t>(c); };
    const auto escaped =
        ((v < splat(u' ')) & (v != splat(u'\t'))) | (v >= splat(kDelete)) | (v == splat(u'\\'));
    uint64_t halves[2];
    std::memcpy(halves, &escaped, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// The length of the leading run of `text` that prints as it stands, a block at a time.
size_t PlainRunLength(std::u16string_view text) {
    size_t n = 0;
    while (n + kBlockUnits <= text.size() && BlockIsPlain(text.data() + n)) {
        n += kBlockUnits;
    }
    while (n < text.size() && IsPlainAscii(text[n])) {
        ++n;
    }
    return n;
}

// Appends ASCII units as bytes; a loop the compiler packs into vector instructions.
void AppendNarrowed(std::u16string_view ascii, std::string& out) {
    const size_t at = out.size();
    out.resize(at + ascii.size());
    char* const to = out.data() + at;
    for (size_t i = 0; i < ascii.size(); ++i) {
        to[i] = static_cast<char>(ascii[i]);
    }
}

}  // namespace

void AppendEscapedUtf8(std::u16string_view text, std::string& out) {
    for (size_t i = 0; i < text.size();) {
        if (const size_t plain = PlainRunLength(text.substr(i)); plain > 0) {
            AppendNarrowed(text.substr(i, plain), out);
            i += plain;
            continue;
        }
        if (NeedsEscape(text[i])) {
            out.append(EscapeOf(text[i]));
            ++i;
            continue;
        }
        // Beyond ASCII: the run keeps a surrogate pair together.
        size_t end = i + 1;
        while (end < text.size() && !IsPlainAscii(text[end]) && !NeedsEscape(text[end])) {
            ++end;
        }
        quorlen::AppendUtf8(text.substr(i, end - i), out);
        i = end;
    }
}

}  // namespace dump
