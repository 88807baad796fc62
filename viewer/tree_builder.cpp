// The structure tree: header fields by type, custom fields by name, then the attachments.
#include "viewer/tree_builder.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/t_string_list.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace {

using Item = TreeSink::Item;
using Position = TreeSink::Position;

constexpr int32_t kQueryBuffer = CKV_Msg::kQueryBufferSize;
constexpr int32_t kJoinBuffer = CKV_Msg::kJoinBufferSize;

// Names (field types, custom fields) are shown in the ANSI code page.
std::u16string AnsiText(std::string_view narrow) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(platform::kCpAcp, narrow, wide);
    return wide;
}

// A header value converted as the wide-text queries convert it.
std::u16string HeaderText(const CKV_Msg& message, std::string_view narrow) {
    std::u16string wide;
    platform::AppendMultiByteAsWide(message.HeaderCodePage(), narrow, wide);
    return wide;
}

std::u16string FieldName(CKV_Msg& message, FieldType type) {
    char narrow[kQueryBuffer] = {};
    uint32_t length = 0;
    message.GetFieldName(type, narrow, &length);
    return AnsiText(narrow);
}

// The k-th value of a type. A value too long for the query's buffer is shown all the same.
std::u16string FieldValueText(CKV_Msg& message, FieldType type, int32_t index) {
    char16_t wide[kQueryBuffer] = {};
    uint32_t length = 0;
    if (message.GetFieldValueWide(type, index, wide, &length) == 0) {
        return wide;
    }
    const char* value = message.FindFieldValue(type, index);
    return value == nullptr ? std::u16string() : HeaderText(message, value);
}

// The name of the k-th custom record, also when it is too long for the query's buffer.
std::string CustomFieldName(CKV_Msg& message, int32_t index) {
    char narrow[kQueryBuffer] = {};
    uint32_t length = 0;
    if (message.GetCustomFieldName(index, narrow, &length) == 0) {
        return narrow;
    }
    int32_t seen = 0;
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        if (field->type == kFieldCustom && seen++ == index) {
            return field->name ? std::string(field->name.get()) : std::string();
        }
    }
    return std::string();
}

// The values of every custom field of that name (compared ignoring case), joined.
std::string JoinedValues(CKV_Msg& message, const std::string& name) {
    std::string joined;
    int32_t count = message.CountFieldsByName(name.c_str());
    for (int32_t i = 0; i < count; ++i) {
        if (const char* value = message.FindValueByName(name.c_str(), i)) {
            joined += value;
        }
    }
    return joined;
}

// The joined, decoded values of one custom name. The wide queries take the name back to bytes;
// where that does not give the record's own name, or the joined text outgrows the query's
// buffer, the record's own name serves, so that no value is hidden or shown under another name.
std::u16string CustomValueText(CKV_Msg& message, const std::u16string& wideName,
                               const std::string& narrowName, char* charset) {
    if (platform::WideToNarrowC(wideName) == narrowName) {
        message.DecodeCustomValues(wideName.c_str(), charset);
        char16_t wide[kJoinBuffer] = {};
        if (message.GetCustomValueWide(wideName.c_str(), wide) != 0) {
            return wide;
        }
    } else {
        message.DecodeValuesByName(narrowName.c_str(), charset);
    }
    return HeaderText(message, JoinedValues(message, narrowName));
}

void AddKnownFields(CKV_Msg& message, TreeSink& tree, Item headers, char* charset) {
    for (FieldType type = kFieldMessageId; type <= kLastKnownField; ++type) {
        int32_t count = message.CountFields(type);
        if (count <= 0) {
            continue;
        }
        Item typeItem = tree.InsertItem(FieldName(message, type), headers, Position::Sort);
        for (int32_t k = 0; k < count; ++k) {
            // Decoding runs before every value, so a decoded text that itself holds encoded
            // words is decoded again before the next value is read.
            message.DecodeFieldValues(type, charset);
            tree.InsertItem(FieldValueText(message, type, k), typeItem, Position::Last);
        }
        tree.Expand(typeItem);
    }
}

void AddCustomFields(CKV_Msg& message, TreeSink& tree, Item headers, char* charset,
                     CKV_TStringList& shown) {
    int32_t count = message.CountFields(kFieldCustom);
    for (int32_t k = 0; k < count; ++k) {
        std::string narrowName = CustomFieldName(message, k);
        std::u16string wideName = AnsiText(narrowName);
        // Exact comparison: names that differ only in letter case get items of their own.
        if (shown.Find(wideName.c_str()) != nullptr) {
            continue;
        }
        shown.AddString(wideName.c_str());
        Item item = tree.InsertItem(wideName, headers, Position::Sort);
        tree.InsertItem(CustomValueText(message, wideName, narrowName, charset), item,
                        Position::Last);
        tree.Expand(item);
    }
}

void AddAttachments(CKV_Msg& message, TreeSink& tree, Item attachments,
                    CKV_TStringList& parameters) {
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(message);
    if (codec == nullptr) {
        return;
    }
    int32_t count = codec->AttachmentCount();
    if (count <= 0) {
        return;
    }
    // From here on the list only receives the attachments' parameters, which are not shown.
    parameters.ClearList();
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
    // Building the tree decodes the header values in place, and the decoded bytes keep no trace
    // of their character set: a second build would convert them with whichever charset the
    // message met last. Another window on the document therefore shows the first one's tree.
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
    CKV_TStringList shown;
    AddKnownFields(message, tree, headers, charset);
    AddCustomFields(message, tree, headers, charset, shown);
    // "Message headers" stays closed; the items under it are already open.
    tree.Expand(attributes);
    AddAttachments(message, tree, attachments, shown);
}
