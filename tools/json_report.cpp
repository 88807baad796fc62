#include "tools/json_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "foundation/utf8.h"
#include "headerencoding/header_encoding.h"
#include "message/charset_table.h"
#include "platform/code_page.h"
#include "tools/digest_destination.h"
#include "tools/message_info.h"
#include "viewer/tree_builder.h"
#include "viewer/tree_sink.h"

namespace dump {

namespace {

// Members keep the order they are added in, so that a line reads like the text forms.
using json = nlohmann::ordered_json;

std::string Utf8(std::u16string_view text) {
    return quorlen::ToUtf8(text);
}

// The structure tree as nested items: the document's recording is replayed into it.
class JsonTree : public TreeSink {
  public:
    JsonTree() : nodes_(1) {}

    Item InsertItem(std::u16string_view text, Item parent, Position position) override {
        const auto index = static_cast<Item>(nodes_.size());
        nodes_.push_back(Node{std::u16string(text), {}, false});
        std::vector<Item>& siblings = nodes_[static_cast<size_t>(parent)].children;
        auto at = siblings.end();
        if (position == Position::Sort) {
            at = std::find_if(siblings.begin(), siblings.end(), [&](Item sibling) {
                return CompareIgnoringCase(nodes_[static_cast<size_t>(sibling)].text, text) > 0;
            });
        }
        siblings.insert(at, index);
        return index;
    }

    void Expand(Item item) override { nodes_[static_cast<size_t>(item)].expanded = true; }

    json Items(Item parent = kRoot) const {
        json items = json::array();
        for (Item child : nodes_[static_cast<size_t>(parent)].children) {
            const Node& node = nodes_[static_cast<size_t>(child)];
            items.push_back({{"text", Utf8(node.text)},
                             {"expanded", node.expanded},
                             {"children", Items(child)}});
        }
        return items;
    }

  private:
    struct Node {
        std::u16string text;
        std::vector<Item> children;
        bool expanded = false;
    };
    std::vector<Node> nodes_;  // nodes_[kRoot] is the invisible root
};

json InfoObject(CKV_Msg& message) {
    const MessageInfo info(message);
    json charsetInfo = nullptr;
    if (info.charsetInfo) {
        charsetInfo = {{"name", Utf8(info.charsetInfo->name)},
                       {"codePage", info.charsetInfo->codePage},
                       {"gdiCharset", info.charsetInfo->gdiCharset}};
    }
    return {{"charsetName", Utf8(info.charsetName)},
            {"charsetInfo", charsetInfo},
            {"textCharsetName", Utf8(info.textCharsetName)},
            {"htmlCharsetName", Utf8(info.htmlCharsetName)},
            {"headerCharsetName", Utf8(info.headerCharsetName)},
            {"selectedCodec", info.selectedCodec},
            {"decodedByCodec", info.decodedByCodec},
            {"hasHtmlBody", info.hasHtmlBody},
            {"attachmentCount", info.attachmentCount}};
}

json HeaderArray(CKV_Msg& message, const std::vector<JsonReport::FieldTexts>& texts) {
    json fields = json::array();
    size_t index = 0;
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        const JsonReport::FieldTexts none;
        const JsonReport::FieldTexts& text = index < texts.size() ? texts[index] : none;
        fields.push_back({{"name", Utf8(AnsiText(field->name.get()))},
                          {"type", field->type},
                          {"raw", text.raw},
                          {"decoded", text.decoded}});
        ++index;
    }
    return fields;
}

json AttachmentArray(CKV_Msg& message) {
    json attachments = json::array();
    CKV_Encode* codec = TreeBuilder::AttachmentCodec(message);
    const int32_t count = codec == nullptr ? 0 : codec->AttachmentCount();
    for (int32_t i = 0; i < count; ++i) {
        char16_t name[CKV_Msg::kQueryBufferSize] = {};
        char16_t type[CKV_Msg::kQueryBufferSize] = {};
        message.GetAttachmentInfoWide(i, name, type, nullptr);
        DigestDestination digest;
        const int32_t result = codec->ExtractAttachment(i, &digest, 0);
        attachments.push_back({{"index", i},
                               {"name", Utf8(name)},
                               {"type", Utf8(type)},
                               {"result", result},
                               {"size", digest.Size()},
                               {"sha256", digest.HexDigest()}});
    }
    return attachments;
}

// The pane's text after a command, or null when the command left it as it was: no body, or a
// body that did not convert.
json BodyAfter(void (BodyViewLogic::*command)(), const char* bodyText, BodyViewLogic& body,
               const RecordedTextPane& pane, const CollectedStatus& status) {
    if (bodyText == nullptr || bodyText[0] == '\0') {
        return nullptr;
    }
    const size_t reported = status.Texts().size();
    (body.*command)();
    if (status.Texts().size() != reported) {
        return nullptr;
    }
    return Utf8(pane.Text());
}

}  // namespace

// Each value on its own: encoded words decoded and converted with their own character set,
// other text with the header character set the message was loaded with. (The tree converts a
// value with whichever charset the words decoded before it left behind.)
JsonReport::JsonReport(const CKV_Msg& message) {
    const uint32_t loadedCodePage = message.HeaderCodePage();
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        const char* value = field->value.get();
        CKV_HeaderEncoding encoding;
        char charset[CKV_HeaderEncoding::kCharsetNameSize] = {};
        const char* decoded =
            encoding.HoldsEncodedWords(value) != 0 ? encoding.DecodeWords(value, charset) : nullptr;
        uint32_t codePage = loadedCodePage;
        if (decoded == nullptr) {
            decoded = value;
        } else if (charset[0] != '\0') {
            codePage = static_cast<uint32_t>(LookupCharset(charset)->codePage);
        }
        std::u16string wide;
        platform::AppendMultiByteAsWide(codePage, decoded, wide);
        fields_.push_back({Utf8(AnsiText(value)), Utf8(wide)});
    }
}

std::string JsonReport::Line(std::string_view file, CQuorlenDoc& document, BodyViewLogic& body,
                             const RecordedTextPane& pane, CollectedStatus& status) {
    CKV_Msg& message = document.message;
    JsonTree tree;
    document.structureTree.Replay(tree);

    json report;
    report["file"] = std::string(file);
    report["info"] = InfoObject(message);
    report["headers"] = HeaderArray(message, fields_);
    report["tree"] = tree.Items();
    report["attachments"] = AttachmentArray(message);
    report["text"] =
        BodyAfter(&BodyViewLogic::ShowTextBody, message.textBody.get(), body, pane, status);
    report["html"] =
        BodyAfter(&BodyViewLogic::ShowHtmlBody, message.htmlBody.get(), body, pane, status);
    json texts = json::array();
    for (const std::u16string& text : status.Texts()) {
        texts.push_back(Utf8(text));
    }
    report["status"] = texts;
    return report.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace dump
