// The header fields of a message exactly as stored: each field's bytes with its folding, where it
// sits in the file, and where the body starts. Signatures are checked over these bytes, so they
// are never taken from the decoded records of the message object.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen::analysis {

struct RawField {
    std::string_view name;   // as written, without the colon and white space before it
    std::string_view whole;  // the field from its name to its last line end, folding kept
    std::size_t offset = 0;  // of `whole` in the message bytes
    std::size_t colon = 0;   // of the colon in `whole`

    // The text after the colon, unfolded (line ends removed), outer white space trimmed.
    std::string Value() const;
    // The text after the colon as stored, line ends included.
    std::string_view RawValue() const;
};

class RawHeader {
  public:
    // Splits `message` up to the first empty line (CR LF or bare LF line ends). A line without a
    // colon ends the header as a blank line would only when it starts the body: one inside the
    // header is skipped, as readers do.
    explicit RawHeader(std::string_view message);

    const std::vector<RawField>& Fields() const { return fields_; }
    // The fields named `name`, ignoring case, top to bottom.
    std::vector<const RawField*> Named(std::string_view name) const;
    // The first value of the fields named `name`, or an empty text.
    std::string FirstValue(std::string_view name) const;
    // Where the body starts (after the empty line), or the message size without a body.
    std::size_t BodyOffset() const { return bodyOffset_; }
    std::string_view Body() const { return message_.substr(bodyOffset_); }

  private:
    std::string_view message_;
    std::vector<RawField> fields_;
    std::size_t bodyOffset_ = 0;
};

// ASCII comparison ignoring case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);
std::string_view TrimWhite(std::string_view text);

}  // namespace quorlen::analysis
