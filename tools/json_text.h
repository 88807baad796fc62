// JSON strings written straight from the texts the views hold: UTF-16 (or UTF-8) in, a quoted,
// escaped UTF-8 string appended to the line, in one pass and with no copy in between. A line
// of the JSON form is mostly such strings (bodies, header values, tree items).
#pragma once

#include <string>
#include <string_view>

namespace dump {

// Appends `text` as a JSON string, quotes included: `"` and `\` escaped, the C0 controls as
// \b \f \n \r \t or \u00XX, everything else as UTF-8; a lone surrogate becomes U+FFFD.
void AppendJsonString(std::u16string_view text, std::string& out);
// The same for UTF-8 text; each byte that does not begin a well-formed sequence becomes U+FFFD.
void AppendJsonString(std::string_view text, std::string& out);

}  // namespace dump
