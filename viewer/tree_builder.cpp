// The structure tree: header fields by type, custom fields by name, then the attachments.
#include "viewer/tree_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "containers/smime_reader.h"
#include "foundation/t_string_list.h"
#include "foundation/utf8.h"
#include "headerencoding/header_encoding.h"
#include "mail/message.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace {

using Item = TreeSink::Item;
using Position = TreeSink::Position;
using quorlen::analysis::ByteRange;
using quorlen::analysis::FileRanges;

constexpr int32_t kQueryBuffer = CKV_Msg::kQueryBufferSize;

// Names (field types, custom fields) are shown in the ANSI code page.
std::u16string AnsiText(std::string_view narrow) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(platform::kCpAcp, narrow, wide);
    return wide;
}

std::u16string FieldName(CKV_Msg& message, FieldType type) {
    char narrow[kQueryBuffer] = {};
    uint32_t length = 0;
    message.GetFieldName(type, narrow, &length);
    return AnsiText(narrow);
}

std::string_view NameOf(const HeaderField* field) {
    return field->name != nullptr ? std::string_view(field->name.get()) : std::string_view();
}

// A hash of a text's bytes taken eight at a time, with `fold` ORed into each byte: 0x20 makes
// the two cases of an ASCII letter hash alike (and texts equal ignoring case alike).
size_t HashBytes(std::string_view text, uint8_t fold = 0) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    const uint64_t foldWord = fold * 0x0101010101010101ULL;
    uint64_t hash = text.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        hash = (hash ^ (word | foldWord)) * kMultiplier;
    }
    if (i < text.size()) {
        uint64_t word = 0;
        const std::size_t rest = text.size() - i;
        std::memcpy(&word, text.data() + i, rest);
        const uint64_t present = ~uint64_t{0} >> (8 * (sizeof word - rest));
        hash = (hash ^ (word | (foldWord & present))) * kMultiplier;
    }
    // Every input bit reaches the low bits, which pick the table slot.
    hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDULL;
    hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53ULL;
    return static_cast<size_t>(hash ^ (hash >> 33));
}

// Numbers `count` texts so that equal ones (by `equalAt(i, j)`) share a number, counted from 0
// in the order of first appearance, through one open-addressed table: no allocation per
// distinct text. `hashOf(i)` hashes text i.
template <typename Hash, typename Equal>
std::vector<uint32_t> NumberTexts(size_t count, Hash hashOf, Equal equalAt, uint32_t& distinct) {
    size_t slots = 16;
    while (slots < 2 * count) {
        slots *= 2;
    }
    constexpr uint32_t kFree = UINT32_MAX;
    std::vector<uint32_t> table(slots, kFree);  // the index of a text that holds each number
    std::vector<uint32_t> numbers(count);
    distinct = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t slot = hashOf(i) & (slots - 1);
        while (table[slot] != kFree && !equalAt(table[slot], i)) {
            slot = (slot + 1) & (slots - 1);
        }
        if (table[slot] == kFree) {
            table[slot] = static_cast<uint32_t>(i);
            numbers[i] = distinct++;
        } else {
            numbers[i] = numbers[table[slot]];
        }
    }
    return numbers;
}

// The records that have a name laid out by group, each group's records together and in list
// order.
class RecordGroups {
  public:
    RecordGroups(std::span<HeaderField* const> records, std::span<const uint32_t> numbers,
                 uint32_t groups)
        : start_(groups + 1, 0) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i]->name != nullptr) {
                ++start_[numbers[i] + 1];
            }
        }
        for (uint32_t g = 0; g < groups; ++g) {
            start_[g + 1] += start_[g];
        }
        records_.resize(start_[groups]);
        std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i]->name != nullptr) {
                records_[next[numbers[i]]++] = records[i];
            }
        }
    }
    std::span<HeaderField* const> Of(uint32_t group) const {
        return {records_.data() + start_[group], start_[group + 1] - start_[group]};
    }

  private:
    std::vector<uint32_t> start_;
    std::vector<HeaderField*> records_;
};

// One item under "Message headers" for each custom name, told apart by its shown text.
struct CustomName {
    std::u16string wideName;
    std::span<HeaderField* const> sameName;  // the records of exactly this name, in list order
    std::span<HeaderField* const> join;      // of the name compared ignoring case
};

// The header list grouped in one walk, so that each step of the build reads only its records.
class HeaderGroups {
  public:
    explicit HeaderGroups(CKV_Msg& message) {
        size_t fields = 0;
        for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
            ++fields;
        }
        std::vector<HeaderField*> named;
        named.reserve(fields);
        for (HeaderField* field = message.headerList; field != nullptr; field = field->next) {
            if (field->type >= kFieldMessageId && field->type <= kLastKnownField) {
                byType_[static_cast<std::size_t>(field->type)].push_back(field);
            }
            // A custom record without a name reads the records named "", as an empty name.
            if (field->name != nullptr || field->type == kFieldCustom) {
                named.push_back(field);
            }
        }
        auto name = [&named](size_t i) { return NameOf(named[i]); };
        uint32_t exactCount = 0;
        uint32_t foldedCount = 0;
        // The name queries compare names with ASCII letters folded.
        const std::vector<uint32_t> exact = NumberTexts(
            named.size(), [&](size_t i) { return HashBytes(name(i)); },
            [&](size_t i, size_t j) { return name(i) == name(j); }, exactCount);
        const std::vector<uint32_t> folded = NumberTexts(
            named.size(), [&](size_t i) { return HashBytes(name(i), 0x20); },
            [&](size_t i, size_t j) { return platform::EqualsIgnoreCase(name(i), name(j)); },
            foldedCount);
        exact_.emplace(named, exact, exactCount);
        folded_.emplace(named, folded, foldedCount);
        AddCustomNames(named, exact, folded, exactCount);
    }

    const std::vector<HeaderField*>& OfType(FieldType type) const {
        return byType_[static_cast<std::size_t>(type)];
    }
    size_t CustomCount() const { return customs_.size(); }
    // Custom name k: its shown text, the records of exactly its name and of the name compared
    // ignoring case.
    CustomName Custom(size_t k) const {
        const CustomEntry& custom = customs_[k];
        const std::span<HeaderField* const> sameName = exact_->Of(custom.exactGroup);
        // The first record of the name gives the shown text, converted when asked for: a
        // message of many custom names keeps no second copy of them.
        return {AnsiText(NameOf(sameName.front())), sameName, folded_->Of(custom.foldedGroup)};
    }

  private:
    // Kept as numbers: a message of many custom names keeps a few bytes for each.
    struct CustomEntry {
        uint32_t exactGroup;
        uint32_t foldedGroup;
    };

    // Custom names in list order; exact comparison, so names that differ only in letter case
    // get items of their own, and a name whose shown text another one has gets none.
    void AddCustomNames(std::span<HeaderField* const> named, std::span<const uint32_t> exact,
                        std::span<const uint32_t> folded, uint32_t exactCount) {
        std::vector<bool> seen(exactCount, false);
        std::vector<uint32_t> firstOfName;
        for (size_t i = 0; i < named.size(); ++i) {
            if (named[i]->type == kFieldCustom && !seen[exact[i]]) {
                seen[exact[i]] = true;
                firstOfName.push_back(static_cast<uint32_t>(i));
            }
        }
        // Where every name is ASCII and the code page shows ASCII as it is, names show as the
        // same text exactly when their bytes are the same: each already has its own item.
        const bool bytesAreShown =
            platform::CodePageKeepsAscii(platform::kCpAcp) &&
            std::all_of(firstOfName.begin(), firstOfName.end(), [&](uint32_t i) {
                const std::string_view name = NameOf(named[i]);
                return quorlen::AsciiRunLength(name) == name.size();
            });
        if (bytesAreShown) {
            customs_.reserve(firstOfName.size());
            for (const uint32_t i : firstOfName) {
                customs_.push_back({exact[i], folded[i]});
            }
            return;
        }
        // Names whose bytes show as the same text share one item: compared as converted, one
        // name at a time.
        auto shownName = [&](size_t k) { return AnsiText(NameOf(named[firstOfName[k]])); };
        uint32_t distinctShown = 0;
        const std::vector<uint32_t> shown = NumberTexts(
            firstOfName.size(),
            [&](size_t k) {
                const std::u16string n = shownName(k);
                return HashBytes(
                    {reinterpret_cast<const char*>(n.data()), n.size() * sizeof(char16_t)});
            },
            [&](size_t k, size_t m) { return shownName(k) == shownName(m); }, distinctShown);
        customs_.reserve(distinctShown);
        std::vector<bool> taken(distinctShown, false);
        for (size_t k = 0; k < firstOfName.size(); ++k) {
            if (taken[shown[k]]) {
                continue;
            }
            taken[shown[k]] = true;
            const uint32_t i = firstOfName[k];
            customs_.push_back({exact[i], folded[i]});
        }
    }

    std::array<std::vector<HeaderField*>, kLastKnownField + 1> byType_;
    std::optional<RecordGroups> exact_;
    std::optional<RecordGroups> folded_;
    std::vector<CustomEntry> customs_;
};

// Tells the sink where an item's bytes lie, when the build has the ranges and they place it.
void Locate(TreeSink& tree, Item item, const std::optional<ByteRange>& range) {
    if (range) {
        tree.Locate(item, *range);
    }
}

bool HoldsEncodedWords(CKV_HeaderEncoding& encoding, const HeaderField& field) {
    for (std::size_t k = 0; k < field.LineCount(); ++k) {
        if (encoding.HoldsEncodedWords(field.ValueAt(k)) != 0) {
            return true;
        }
    }
    return false;
}

// One decoding pass over the records that may still change: a record drops out once its
// lines hold no encoded words, or failed to decode (they would fail again).
void DecodePending(CKV_Msg& message, std::vector<HeaderField*>& pending, char* charset) {
    CKV_HeaderEncoding encoding;
    std::erase_if(pending, [&](HeaderField* field) {
        return !message.DecodeRecord(field, charset) || !HoldsEncodedWords(encoding, *field);
    });
}

void AddKnownFields(CKV_Msg& message, TreeSink& tree, Item headers, char* charset,
                    const HeaderGroups& groups, const FileRanges* ranges) {
    for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
        const std::vector<HeaderField*>& records = groups.OfType(type);
        if (records.empty()) {
            continue;
        }
        Item typeItem = tree.InsertItem(FieldName(message, type), headers, Position::Sort);
        if (ranges != nullptr) {
            Locate(tree, typeItem, ranges->Fields(records));
        }
        std::vector<HeaderField*> pending = records;
        // One item for each field, a folded one showing its lines joined.
        for (const HeaderField* record : records) {
            // Decoding runs before every value, so a decoded text that itself holds encoded
            // words is decoded again before the next value is read.
            DecodePending(message, pending, charset);
            const Item value = tree.InsertValue(message, {&record, 1}, typeItem, Position::Last);
            if (ranges != nullptr) {
                Locate(tree, value, ranges->Record(record));
            }
        }
        tree.Expand(typeItem);
    }
}

// Each custom name decodes the records of exactly its name, then shows every field of the name
// compared ignoring case as a value of its own: two Delivered-To fields are two values, and
// only a folded field's own lines are joined.
void AddCustomFields(CKV_Msg& message, TreeSink& tree, Item headers, char* charset,
                     const HeaderGroups& groups, const FileRanges* ranges) {
    for (size_t k = 0; k < groups.CustomCount(); ++k) {
        const CustomName custom = groups.Custom(k);
        Item item = tree.InsertItem(custom.wideName, headers, Position::Sort);
        for (HeaderField* field : custom.sameName) {
            message.DecodeRecord(field, charset);
        }
        // The name stands for every field of the name, each value for its own field's lines.
        if (ranges != nullptr) {
            Locate(tree, item, ranges->Fields(custom.join));
        }
        for (std::span<HeaderField* const> rest = custom.join; !rest.empty();) {
            std::size_t lines = 1;
            while (lines < rest.size() && rest[lines]->continuation) {
                ++lines;
            }
            const Item value = tree.InsertValue(message, rest.first(lines), item, Position::Last);
            if (ranges != nullptr) {
                Locate(tree, value, ranges->Fields(rest.first(lines)));
            }
            rest = rest.subspan(lines);
        }
        tree.Expand(item);
    }
}

// Puts what a container holds below its item: facts as one item each, files as the name item
// (with what they hold in turn) and the type item that attachments have.
class ContainedTree {
  public:
    ContainedTree(TreeSink& tree, std::vector<InnerFile>* files) : tree_(tree), files_(files) {}

    void Add(std::vector<ContainedItem>& items, Item parent) {
        const uint32_t group = groups_++;
        for (ContainedItem& item : items) {
            std::u16string text;
            platform::AppendMultiByteAsWide(platform::kCpUtf8, item.text, text);
            const Item name = tree_.InsertTakenItem(std::move(text), parent, Position::Last);
            if (!item.file) {
                continue;
            }
            std::u16string type;
            platform::AppendMultiByteAsWide(platform::kCpUtf8, item.type, type);
            const Item typeItem = tree_.InsertTakenItem(std::move(type), parent, Position::Last);
            if (files_ != nullptr) {
                const auto index = static_cast<uint32_t>(files_->size());
                files_->push_back(
                    {std::move(item.text), std::move(item.type), std::move(item.bytes), group});
                tree_.MarkFile(name, index);
                tree_.MarkFile(typeItem, index);
            }
            if (!item.children.empty()) {
                Add(item.children, name);
                tree_.Expand(name);
            }
        }
    }

  private:
    TreeSink& tree_;
    std::vector<InnerFile>* files_;
    uint32_t groups_ = 0;
};

void AddAttachments(CKV_Msg& message, TreeSink& tree, Item attachments,
                    const TreeBuilder::Options& options) {
    CKV_Encode* codec = message.AttachmentCodec();
    if (codec == nullptr) {
        return;
    }
    int32_t count = codec->AttachmentCount();
    if (count <= 0) {
        return;
    }
    // Made only for a message that holds an S/MIME wrapper: reading the system's store costs.
    std::optional<quorlen::containers::SmimeReader> ownSmime;
    const FileRanges* ranges = options.ranges;
    const quorlen::containers::SmimeReader* smime = options.smime;
    ContainerItems containers(smime);
    ContainedTree contained(tree, options.files);
    // The attachments' parameters are asked for, but not shown.
    CKV_TStringList parameters;
    for (int32_t i = 0; i < count; ++i) {
        char16_t name[kQueryBuffer] = {};
        char16_t type[kQueryBuffer] = {};
        message.GetAttachmentInfoWide(i, name, type, &parameters);
        const Item nameItem = tree.InsertItem(name, attachments, Position::Last);
        const Item typeItem = tree.InsertItem(type, attachments, Position::Last);
        // The name stands for the whole part, the type for the header fields that declare it
        // (a uuencoded block has none: its type comes from its name).
        if (ranges != nullptr) {
            const std::optional<ByteRange> part = ranges->Attachment(i);
            const std::optional<ByteRange> header = ranges->AttachmentHeader(i);
            Locate(tree, nameItem, part);
            Locate(tree, typeItem, header ? header : part);
        }
        const std::string narrowName = quorlen::ToUtf8(name);
        const std::string narrowType = quorlen::ToUtf8(type);
        if (!options.containers || !ContainerItems::MayHold(narrowName, narrowType)) {
            continue;
        }
        const std::optional<quorlen::Attachment> attachment = quorlen::AttachmentAt(message, i);
        quorlen::Result<std::string> bytes =
            attachment ? attachment->Bytes() : quorlen::Result<std::string>(std::string());
        if (!bytes) {
            continue;
        }
        if (smime == nullptr && !ownSmime) {
            ownSmime.emplace();
            containers = ContainerItems(&*ownSmime);
        }
        std::vector<ContainedItem> inside = containers.Inside(narrowName, narrowType, *bytes);
        if (!inside.empty()) {
            contained.Add(inside, nameItem);
            tree.Expand(nameItem);
        }
    }
    tree.Expand(attachments);
}

}  // namespace

void TreeBuilder::OnInitialUpdate(CQuorlenDoc& document, TreeSink& tree) {
    // Building the tree decodes the header values in place, and a decoded text that itself
    // looks like encoded words would be decoded once more by a second build. Another window
    // on the document therefore shows the first one's tree.
    if (!document.structureTree.Empty()) {
        document.structureTree.Replay(tree);
        return;
    }
    TreeRecording::Recorder recorder(document.structureTree, tree);
    std::optional<FileRanges> ranges;
    if (!document.FileBytes().empty()) {
        ranges.emplace(document.FileBytes(), document.message);
    }
    Options options;
    options.files = &document.innerFiles;
    options.ranges = ranges ? &*ranges : nullptr;
    Build(document.message, recorder, options);
}

void TreeBuilder::Build(CKV_Msg& message, TreeSink& tree, const Options& options) {
    const FileRanges* ranges = options.ranges;
    Item attributes = tree.InsertItem(u"Message attributes", TreeSink::kRoot, Position::Last);
    Item headers = tree.InsertItem(u"Message headers", attributes, Position::Last);
    Item attachments = tree.InsertItem(u"Attachment information", attributes, Position::Last);
    // The message is the whole file, its headers the fields, the attachments lie in the body.
    if (ranges != nullptr) {
        Locate(tree, attributes, ranges->Whole());
        Locate(tree, headers, ranges->Header());
        Locate(tree, attachments, ranges->Body());
    }

    char charset[CKV_Msg::kCharsetNameSize] = {};
    HeaderGroups groups(message);
    AddKnownFields(message, tree, headers, charset, groups, ranges);
    AddCustomFields(message, tree, headers, charset, groups, ranges);
    // "Message headers" stays closed; the items under it are already open.
    tree.Expand(attributes);
    AddAttachments(message, tree, attachments, options);
}
