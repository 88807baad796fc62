// WholeFields: the header records of a message gathered into fields and decoded whole.
#include "message/whole_field.h"

#include "foundation/utf8.h"
#include "headerencoding/header_encoding.h"
#include "message/header_pieces.h"
#include "message/message.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace quorlen::message {

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A field name is printable ASCII without the colon (RFC 5322 section 3.6.8).
bool IsFieldName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (const char ch : name) {
        if (ch < 33 || ch > 126 || ch == ':') {
            return false;
        }
    }
    return true;
}

// The name the record's line gives its field, or empty for a line that is no field. Before
// the colon of a line read from the message stands the name as written; a record added
// under a name carries it.
std::string_view NameOfLine(const HeaderField& record, std::string_view line) {
    if (record.valueStart > 0) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon >= record.valueStart) {
            return {};
        }
        // Blanks before the colon are the obsolete syntax of RFC 5322 section 4.5.
        const std::string_view name = TrimBlanks(line.substr(0, colon));
        return IsFieldName(name) ? name : std::string_view();
    }
    return {};
}

// The record's line, or for a record without one its name and value.
std::string_view LineOf(const HeaderField& record) {
    const std::string_view line = record.Line();
    if (!line.empty() || record.value == nullptr) {
        return line;
    }
    return record.value.get();
}

std::string Decoded(const CKV_Msg& message, std::string_view unfolded) {
    // Plain ASCII without words reads as itself where the header charset keeps ASCII: the
    // common case, and a very long value, go without a conversion.
    if (unfolded.find("=?") == std::string_view::npos &&
        quorlen::AsciiRunLength(unfolded) == unfolded.size() &&
        platform::CodePageKeepsAscii(message.HeaderCodePage())) {
        return std::string(unfolded);
    }
    std::vector<DecodedPiece> pieces;
    CKV_HeaderEncoding().DecodeValuePieces(unfolded, pieces);
    return PiecesAsUtf8(message, std::move(pieces), false);
}

}  // namespace

void VisitWholeFields(const CKV_Msg& message, const std::function<void(WholeField&)>& visit,
                      bool withLines) {
    WholeField field;
    // The value as read: a one-line field's stays in its record, a folded one is joined.
    std::string_view unfolded;
    std::string joined;
    bool started = false;
    bool isField = false;
    auto finish = [&] {
        if (!started) {
            return;
        }
        field.value = isField ? Decoded(message, TrimBlanks(unfolded))
                              : PiecesAsUtf8(message, {{std::string(unfolded), {}, false}}, false);
        visit(field);
    };
    auto goOn = [&](std::string_view line) {
        if (withLines) {
            field.lines.push_back(line);
        }
        if (joined.empty()) {
            joined.assign(unfolded);
        }
        joined += line;
        unfolded = joined;
    };
    for (const HeaderField* record = message.headerList; record != nullptr; record = record->next) {
        const std::string_view line = LineOf(*record);
        if (record->continuation && started) {
            goOn(line);
        } else {
            finish();
            started = true;
            field.lines.assign(withLines ? 1 : 0, line);
            const std::string_view name = NameOfLine(*record, line);
            isField = !name.empty();
            field.name = name;
            joined.clear();
            unfolded = isField ? line.substr(record->valueStart) : line;
        }
        if (record->folds != nullptr) {
            if (withLines) {
                field.lines.reserve(record->LineCount());
            }
            for (std::size_t k = 0; k < record->folds->Count(); ++k) {
                goOn(record->folds->Line(k));
            }
        }
    }
    finish();
}

std::vector<WholeField> WholeFields(const CKV_Msg& message) {
    std::vector<WholeField> fields;
    VisitWholeFields(message, [&fields](WholeField& field) { fields.push_back(std::move(field)); });
    return fields;
}

const WholeField* FindWholeField(const std::vector<WholeField>& fields, std::string_view name) {
    for (const WholeField& field : fields) {
        if (platform::EqualsIgnoreCase(field.name, name)) {
            return &field;
        }
    }
    return nullptr;
}

}  // namespace quorlen::message
