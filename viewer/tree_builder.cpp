// The structure tree: header fields by type, custom fields by name, then the attachments.
#include "viewer/tree_builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/t_string_list.h"
#include "headerencoding/header_encoding.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace {

using Item = TreeSink::Item;
using Position = TreeSink::Position;

constexpr int32_t kQueryBuffer = CKV_Msg::kQueryBufferSize;

// Names (field types, custom fields) are shown in the ANSI code page.
std::u16string AnsiText(std::string_view narrow) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(platform::kCpAcp, narrow, wide);
    return wide;
}

// Header values, each read with its own code page; a value too long for the wide-text queries
// is shown whole all the same.
std::u16string HeaderText(const CKV_Msg& message, std::span<const HeaderField* const> records) {
    std::u16string wide;
    message.AppendValuesWide(records, wide);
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

// The name queries compare names with ASCII letters folded: names are grouped so, without a
// folded copy of each.
struct FoldedHash {
    size_t operator()(std::string_view name) const {
        size_t hash = 14695981039346656037ULL;  // FNV-1a
        for (char c : name) {
            hash = (hash ^ static_cast<unsigned char>(quorlen::AsciiLower(c))) * 1099511628211ULL;
        }
        return hash;
    }
};

struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        return platform::EqualsIgnoreCase(a, b);
    }
};

// The records of one name compared ignoring case, in list order, whose values show joined.
using JoinGroup = std::vector<const HeaderField*>;

// One item under "Message headers" for each custom name, told apart by its shown text.
struct CustomName {
    std::u16string wideName;
    std::vector<HeaderField*>* sameName;  // the records of exactly this name, in list order
    JoinGroup* join;
};

// The header list grouped in one walk, so that each step of the build reads only its records.
class HeaderGroups {
  public:
    explicit HeaderGroups(CKV_Msg& message) {
        // Views of the names in customs_, whose entries never move.
        std::unordered_set<std::u16string_view> shownNames;
        size_t fields = 0;
        for (HeaderField* field = message.headerList; field != nullptr; field = field->next) {
            ++fields;
        }
        exact_.reserve(fields);
        joins_.reserve(fields);
        shownNames.reserve(fields);
        for (HeaderField* field = message.headerList; field != nullptr; field = field->next) {
            if (field->type >= kFieldMessageId && field->type <= kLastKnownField) {
                byType_[static_cast<std::size_t>(field->type)].push_back(field);
            }
            // Entries of the maps stay where they are as the maps grow.
            std::vector<HeaderField*>* sameName = nullptr;
            JoinGroup* join = nullptr;
            if (field->name != nullptr) {
                sameName = &exact_[NameOf(field)];
                sameName->push_back(field);
                join = &joins_[NameOf(field)];
                join->push_back(field);
            }
            if (field->type != kFieldCustom) {
                continue;
            }
            if (sameName == nullptr) {
                sameName = &exact_[NameOf(field)];
                join = &joins_[NameOf(field)];
            }
            // Exact comparison: names that differ only in letter case get items of their own.
            std::u16string wideName = AnsiText(NameOf(field));
            if (shownNames.count(wideName) == 0) {
                customs_.push_back({std::move(wideName), sameName, join});
                shownNames.insert(customs_.back().wideName);
            }
        }
    }

    const std::vector<HeaderField*>& OfType(FieldType type) const {
        return byType_[static_cast<std::size_t>(type)];
    }
    std::deque<CustomName>& Customs() { return customs_; }

  private:
    std::array<std::vector<HeaderField*>, kLastKnownField + 1> byType_;
    std::unordered_map<std::string_view, std::vector<HeaderField*>> exact_;
    // Keyed by the first record's name of each group, compared with letters folded.
    std::unordered_map<std::string_view, JoinGroup, FoldedHash, FoldedEqual> joins_;
    std::deque<CustomName> customs_;
};

// One decoding pass over the records that may still change: a record drops out once its value
// holds no encoded words, or failed to decode (it would fail again).
void DecodePending(CKV_Msg& message, std::vector<HeaderField*>& pending, char* charset) {
    CKV_HeaderEncoding encoding;
    std::erase_if(pending, [&](HeaderField* field) {
        return !message.DecodeRecord(field, charset) ||
               encoding.HoldsEncodedWords(field->value.get()) == 0;
    });
}

void AddKnownFields(CKV_Msg& message, TreeSink& tree, Item headers, char* charset,
                    const HeaderGroups& groups) {
    for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
        const std::vector<HeaderField*>& records = groups.OfType(type);
        if (records.empty()) {
            continue;
        }
        Item typeItem = tree.InsertItem(FieldName(message, type), headers, Position::Sort);
        std::vector<HeaderField*> pending = records;
        for (const HeaderField* record : records) {
            // Decoding runs before every value, so a decoded text that itself holds encoded
            // words is decoded again before the next value is read.
            DecodePending(message, pending, charset);
            tree.InsertTakenItem(HeaderText(message, {&record, 1}), typeItem, Position::Last);
        }
        tree.Expand(typeItem);
    }
}

// Each custom name decodes the records of exactly its name, then shows the values of every
// record of the name compared ignoring case, joined.
void AddCustomFields(CKV_Msg& message, TreeSink& tree, Item headers, char* charset,
                     HeaderGroups& groups) {
    for (CustomName& custom : groups.Customs()) {
        Item item = tree.InsertItem(custom.wideName, headers, Position::Sort);
        for (HeaderField* field : *custom.sameName) {
            message.DecodeRecord(field, charset);
        }
        tree.InsertTakenItem(HeaderText(message, *custom.join), item, Position::Last);
        tree.Expand(item);
    }
}

void AddAttachments(CKV_Msg& message, TreeSink& tree, Item attachments) {
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(message);
    if (codec == nullptr) {
        return;
    }
    int32_t count = codec->AttachmentCount();
    if (count <= 0) {
        return;
    }
    // The attachments' parameters are asked for, but not shown.
    CKV_TStringList parameters;
    for (int32_t i = 0; i < count; ++i) {
        char16_t name[kQueryBuffer] = {};
        char16_t type[kQueryBuffer] = {};
        message.GetAttachmentInfoWide(i, name, type, &parameters);
        tree.InsertItem(name, attachments, Position::Last);
        tree.InsertItem(type, attachments, Position::Last);
    }
    tree.Expand(attachments);
}

}  // namespace

CKV_Encode* TreeBuilder::AttachmentCodec(CKV_Msg& message) {
    auto slot = [&message](int32_t index) -> CKV_Encode* {
        bool inRange = index >= 0 && index < CKV_Msg::kCodecSlots;
        return inRange ? message.codecs[index].get() : nullptr;
    };
    CKV_Encode* selected = message.decodedByCodec != 0 ? slot(message.selectedCodec) : nullptr;
    return selected != nullptr ? selected : slot(message.defaultCodec);
}

void TreeBuilder::OnInitialUpdate(CQuorlenDoc& document, TreeSink& tree) {
    // Building the tree decodes the header values in place, and a decoded text that itself
    // looks like encoded words would be decoded once more by a second build. Another window
    // on the document therefore shows the first one's tree.
    if (!document.structureTree.Empty()) {
        document.structureTree.Replay(tree);
        return;
    }
    TreeRecording::Recorder recorder(document.structureTree, tree);
    Build(document.message, recorder);
}

void TreeBuilder::Build(CKV_Msg& message, TreeSink& tree) {
    Item attributes = tree.InsertItem(u"Message attributes", TreeSink::kRoot, Position::Last);
    Item headers = tree.InsertItem(u"Message headers", attributes, Position::Last);
    Item attachments = tree.InsertItem(u"Attachment information", attributes, Position::Last);

    char charset[CKV_Msg::kCharsetNameSize] = {};
    HeaderGroups groups(message);
    AddKnownFields(message, tree, headers, charset, groups);
    AddCustomFields(message, tree, headers, charset, groups);
    // "Message headers" stays closed; the items under it are already open.
    tree.Expand(attributes);
    AddAttachments(message, tree, attachments);
}
