#include "tools/json_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "analysis/file_ranges.h"
#include "foundation/utf8.h"
#include "headerencoding/header_encoding.h"
#include "mail/message.h"
#include "message/charset_table.h"
#include "message/whole_field.h"
#include "platform/code_page.h"
#include "tools/digest_destination.h"
#include "tools/json_containers.h"
#include "tools/json_text.h"
#include "tools/message_info.h"

namespace dump {

namespace {

// Members keep the order they are added in, so that a line reads like the text forms.
using json = nlohmann::ordered_json;

std::string Utf8(std::u16string_view text) {
    return quorlen::ToUtf8(text);
}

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

// Appends each element as the library writes it, so that a message of many thousand fields or
// attachments never stands as one JSON document in memory.
template <typename Each>
void AppendArray(std::string& out, size_t count, Each element) {
    out.push_back('[');
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        out.append(element(i).dump(-1, ' ', false, json::error_handler_t::replace));
    }
    out.push_back(']');
}

// A member's name; every member but the first (right after the "{") follows a comma.
void AppendName(std::string& out, const char* name) {
    out.append(out.back() != '{' ? ",\"" : "\"").append(name).append("\":");
}

// A member of the line's object.
void AppendMember(std::string& out, const char* name, const json& value) {
    AppendName(out, name);
    out.append(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// A value on its own: encoded words decoded and converted with their own character set, other
// text with the header character set the message was loaded with. (The tree converts a value
// with whichever charset the words decoded before it left behind.)
std::u16string DecodedValue(const std::string& raw, uint32_t loadedCodePage) {
    CKV_HeaderEncoding encoding;
    char charset[CKV_HeaderEncoding::kCharsetNameSize] = {};
    const char* decoded = encoding.HoldsEncodedWords(raw.c_str()) != 0
                              ? encoding.DecodeWords(raw.c_str(), charset)
                              : nullptr;
    uint32_t codePage = loadedCodePage;
    if (decoded == nullptr) {
        decoded = raw.c_str();
    } else if (charset[0] != '\0') {
        codePage = static_cast<uint32_t>(LookupCharset(charset)->codePage);
    }
    std::u16string wide;
    platform::AppendMultiByteAsWide(codePage, decoded, wide);
    return wide;
}

// A field name as the message spells it, without the colon that ends it in the header list.
std::u16string FieldName(const char* name) {
    std::u16string text = AnsiText(name);
    if (!text.empty() && text.back() == u':') {
        text.pop_back();
    }
    return text;
}

json SourceObject(const MessageSource& source, std::string_view file) {
    json object{{"path", source.path.empty() ? std::string(file) : source.path},
                {"format", MessageSource::FormatName(source.format)},
                {"offset", source.offset},
                {"length", source.length}};
    if (source.format == MessageSource::Format::Mbox) {
        object["number"] = source.number;
    }
    if (source.format == MessageSource::Format::Maildir) {
        object["flags"] = source.flags;
    }
    return object;
}

// Where something lies in the file: its offset and length members, null when unknown.
void AppendRange(std::string& out, const char* offsetName, const char* lengthName,
                 const std::optional<quorlen::analysis::ByteRange>& range) {
    out.append(",\"").append(offsetName).append("\":");
    out.append(range ? std::to_string(range->offset) : std::string("null"));
    out.append(",\"").append(lengthName).append("\":");
    out.append(range ? std::to_string(range->length) : std::string("null"));
}

void AddRange(json& element, const std::optional<quorlen::analysis::ByteRange>& range) {
    element["offset"] = range ? json(range->offset) : json(nullptr);
    element["length"] = range ? json(range->length) : json(nullptr);
}

void AppendHeaders(std::string& out, CKV_Msg& message, const std::vector<std::string>& rawValues,
                   uint32_t loadedCodePage, const quorlen::analysis::FileRanges& ranges) {
    // Written member by member: the values are most of a header's bytes. One element for each
    // stored line, a folded field's lines each under the field's name.
    static const std::string kEmpty;
    out.push_back('[');
    size_t i = 0;
    size_t r = 0;
    for (const HeaderField* field = message.headerList; field != nullptr;
         field = field->next, ++r) {
        const bool located = r < ranges.HeaderLines().size();
        // A record of one line has its line's bytes; a folded field's lines are found in its.
        const std::optional<quorlen::analysis::ByteRange> whole =
            located ? ranges.HeaderFields()[r] : std::nullopt;
        std::optional<quorlen::analysis::ByteRange> line =
            located ? ranges.HeaderLines()[r] : std::nullopt;
        if (field->LineCount() > 1 && whole) {
            line = ranges.LineAt(*whole, whole->offset);
        }
        for (size_t k = 0; k < field->LineCount(); ++k, ++i) {
            const std::string& raw = i < rawValues.size() ? rawValues[i] : kEmpty;
            out.append(i > 0 ? ",{\"name\":" : "{\"name\":");
            AppendJsonString(FieldName(field->name.get()), out);
            out.append(",\"type\":").append(std::to_string(field->type)).append(",\"raw\":");
            AppendJsonString(AnsiText(raw.c_str()), out);
            out.append(",\"decoded\":");
            AppendJsonString(DecodedValue(raw, loadedCodePage), out);
            if (located) {
                AppendRange(out, "offset", "length", line);
                AppendRange(out, "field_offset", "field_length", whole);
            }
            out.push_back('}');
            if (field->LineCount() > 1) {
                line = line && whole ? ranges.LineAt(*whole, line->End()) : std::nullopt;
            }
        }
    }
    out.push_back(']');
}

// Each field whole, as a reader shows it: name and unfolded, decoded value. Written as each
// field is read, so a header of many fields is never held whole a second time.
void AppendFields(std::string& out, const CKV_Msg& message) {
    out.push_back('[');
    bool first = true;
    quorlen::message::VisitWholeFields(message, [&](const quorlen::message::WholeField& field) {
        out.append(first ? "{\"name\":" : ",{\"name\":");
        first = false;
        AppendJsonString(std::string_view(field.name), out);
        out.append(",\"value\":");
        AppendJsonString(std::string_view(field.value), out);
        out.push_back('}');
    });
    out.push_back(']');
}

void AppendAttachments(std::string& out, CKV_Msg& message,
                       const std::vector<std::string>* extractedPaths,
                       const quorlen::analysis::FileRanges& ranges) {
    const std::vector<quorlen::Attachment> attachments = quorlen::AttachmentsOf(message);
    AppendArray(out, attachments.size(), [&](size_t at) {
        const quorlen::Attachment& attachment = attachments[at];
        DigestDestination digest;
        const int32_t result = attachment.WriteTo(digest);
        json element{{"index", attachment.Index()}, {"name", attachment.Name()},
                     {"type", attachment.Type()},   {"result", result},
                     {"size", digest.Size()},       {"sha256", digest.HexDigest()}};
        AddRange(element, ranges.Attachment(attachment.Index()));
        if (extractedPaths != nullptr) {
            const bool written = at < extractedPaths->size() && !(*extractedPaths)[at].empty();
            element["path"] = written ? json((*extractedPaths)[at]) : json(nullptr);
        }
        return element;
    });
}

// The member of the pane's text after a command, or null when the command left it as it was:
// no body, or a body that did not convert. The text goes straight from the pane into the line.
void AppendBodyAfter(std::string& out, const char* name, void (BodyViewLogic::*command)(),
                     const char* bodyText, BodyViewLogic& body, const RecordedTextPane& pane,
                     const CollectedStatus& status) {
    AppendName(out, name);
    if (bodyText == nullptr || bodyText[0] == '\0') {
        out.append("null");
        return;
    }
    const size_t reported = status.Texts().size();
    (body.*command)();
    if (status.Texts().size() != reported) {
        out.append("null");
        return;
    }
    AppendJsonString(pane.Text(), out);
}

}  // namespace

JsonReport::JsonReport(const CKV_Msg& message, const quorlen::containers::SmimeReader& smime,
                       const quorlen::containers::OpenPgpReader& openPgp)
    : loadedCodePage_(message.HeaderCodePage()), smime_(smime), openPgp_(openPgp) {
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        for (size_t k = 0; k < field->LineCount(); ++k) {
            rawValues_.emplace_back(field->ValueAt(k));
        }
    }
}

void JsonReport::LocateIn(std::string_view file, CKV_Msg& message) {
    ranges_ = std::make_unique<quorlen::analysis::FileRanges>(file, message);
}

std::string JsonReport::Line(std::string_view file, CQuorlenDoc& document, const JsonTree& tree,
                             BodyViewLogic& body, const RecordedTextPane& pane,
                             CollectedStatus& status) {
    std::string out;
    AppendLine(out, file, document, tree, body, pane, status);
    return out;
}

void JsonReport::AppendLine(std::string& out, std::string_view file, CQuorlenDoc& document,
                            const JsonTree& tree, BodyViewLogic& body, const RecordedTextPane& pane,
                            CollectedStatus& status) {
    CKV_Msg& message = document.message;
    // Room for what the line usually takes (each header byte comes back about three times:
    // raw, decoded and in the tree), asked for once: pages that stay unwritten cost nothing,
    // and the line does not grow by copies of itself.
    constexpr size_t kPerRawUnit = 8;
    constexpr size_t kSlack = 4096;
    out.reserve(out.size() + document.RawTextSizeBound() * kPerRawUnit + kSlack);
    out.push_back('{');
    AppendMember(out, "schemaVersion", kSchemaVersion);
    AppendMember(out, "file", std::string(file));
    AppendMember(out, "source", SourceObject(source_, file));
    AppendMember(out, "info", InfoObject(message));
    out.append(",\"headers\":");
    if (!ranges_) {
        LocateIn(document.FileBytes(), message);
    }
    const quorlen::analysis::FileRanges& ranges = *ranges_;
    AppendHeaders(out, message, rawValues_, loadedCodePage_, ranges);
    out.append(",\"fields\":");
    AppendFields(out, message);
    out.append(",\"tree\":");
    tree.AppendJson(out);
    out.append(",\"attachments\":");
    AppendAttachments(out, message, extracted_ ? &extractedPaths_ : nullptr, ranges);
    const quorlen::containers::ContainerFindings findings =
        quorlen::containers::ContainerScan(smime_, &openPgp_).Scan(document.FileBytes());
    // A message wrapped whole (opaque signed, decrypted) reads as the message it carries; the
    // Text command is still given, for the status texts it may leave.
    if (std::optional<std::string> contained = ContainedText(findings)) {
        std::string shown = "{";
        AppendBodyAfter(shown, "text", &BodyViewLogic::ShowTextBody, message.textBody.get(), body,
                        pane, status);
        AppendName(out, "text");
        AppendJsonString(std::string_view(*contained), out);
    } else {
        AppendBodyAfter(out, "text", &BodyViewLogic::ShowTextBody, message.textBody.get(), body,
                        pane, status);
    }
    AppendBodyAfter(out, "html", &BodyViewLogic::ShowHtmlBody, message.htmlBody.get(), body, pane,
                    status);
    out.append(ContainerMembers(findings, document.OpenedOutlookItem()));
    AppendName(out, "status");
    out.push_back('[');
    for (const std::u16string& text : status.Texts()) {
        if (out.back() != '[') {
            out.push_back(',');
        }
        AppendJsonString(text, out);
    }
    out.push_back(']');
    if (!analysisJson_.empty()) {
        out.append(",\"analysis\":").append(analysisJson_);
    }
    out.append("}\n");
}

}  // namespace dump
