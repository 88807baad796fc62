// One MIME entity read straight from its bytes: the header fields, the body, and for a
// multipart body the byte ranges of its parts. The container readers need the exact bytes a
// signature covers and a wrapper holds, which the message's decoded records do not keep.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/content_field.h"

namespace quorlen::containers {

class MimeEntity {
  public:
    // A multipart body yields at most this many parts; the rest are left unread.
    static constexpr size_t kMaxParts = 4096;

    // `bytes` (header, blank line, body) must outlive the entity.
    explicit MimeEntity(std::string_view bytes);

    std::string_view Bytes() const { return bytes_; }
    std::string_view Body() const { return body_; }

    // The first field named `name` (any letter case), its folds joined; none when absent.
    std::optional<std::string> Field(std::string_view name) const;
    // The content type in lower case; "text/plain" when the field is absent or has no type
    // (RFC 2045 §5.2).
    std::string Type() const;
    // A parameter of the Content-Type field; empty when absent.
    std::string TypeParameter(std::string_view name) const;
    // The file name the part is saved under: the disposition's filename, else the type's name.
    std::string FileName() const;
    // True when Content-Disposition says "attachment".
    bool IsAttachment() const;
    // The body with its Content-Transfer-Encoding undone.
    std::string DecodedBody() const;

    // The parts of a multipart body, each from the end of its delimiter line to the line end
    // before the next delimiter, which belongs to that delimiter (RFC 2046 §5.1.1). Empty for a
    // body that is not multipart or names no boundary.
    std::vector<std::string_view> Parts() const;

  private:
    std::string_view bytes_;
    std::string_view header_;
    std::string_view body_;
    std::vector<size_t> fieldStarts_;  // where each field's first line starts in header_
};

}  // namespace quorlen::containers
