// Header fields read whole: each field's lines unfolded and its encoded words decoded, for a
// reader that shows a field as one value (a header summary, a JSON report, a mailbox list).
// A folded field is one header record too, its lines kept with it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CKV_Msg;

namespace quorlen::message {

struct WholeField {
    // The name as the message writes it, without the colon and blanks before it. Empty for a
    // header line that is no field: one without a colon or without a valid name before it (a
    // mailbox's "From " line, a stray line), kept so that nothing of the header block is lost.
    std::string name;
    // The value in UTF-8: its lines unfolded (RFC 5322 section 2.2.3) with the blanks at its
    // ends trimmed; every well-formed encoded word decoded in the charset it names, the blanks
    // between two adjacent words dropped (RFC 2047 section 6.2); other 8-bit bytes read as
    // UTF-8 when they are well-formed UTF-8, else in the message's header charset. For a line
    // that is no field: the whole line.
    std::string value;
    // The field's lines as the message holds them, without their line ends, first line first.
    // They point into the message's header records: valid until its next load, AddField,
    // RemoveFields or its destruction.
    std::vector<std::string_view> lines;
};

// The message's header fields, whole, in message order. Reads the lines as loaded, so the
// answer is the same before and after the tree decodes values in place.
std::vector<WholeField> WholeFields(const CKV_Msg& message);
// The same fields handed to `visit` one at a time, without keeping them: memory stays that of
// one field, for a caller that writes them out as it goes. The visitor may take the field's
// texts over (a value of megabytes is then never copied). Without `withLines` the fields come
// without their lines, for a reader of names and values alone: a field folded over millions of
// lines would hold a view of each.
void VisitWholeFields(const CKV_Msg& message, const std::function<void(WholeField&)>& visit,
                      bool withLines = true);

// The first of `fields` named `name` (ASCII case ignored), or null.
const WholeField* FindWholeField(const std::vector<WholeField>& fields, std::string_view name);

}  // namespace quorlen::message
