// DKIM tag lists (RFC 6376 3.2): "v=1; a=rsa-sha256; d=example.org; …", as used by DKIM-Signature,
// ARC-Message-Signature, ARC-Seal and DKIM key records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlen::analysis {

class TagList {
  public:
    // Tags in their order; names lower-cased, values with outer white space trimmed. A
    // malformed element (no "=") is kept out and counted.
    explicit TagList(std::string_view text);

    std::optional<std::string> Get(std::string_view name) const;
    // The value with every white space character taken out (b=, bh=, p=).
    std::optional<std::string> Compact(std::string_view name) const;
    int Malformed() const { return malformed_; }

  private:
    std::vector<std::pair<std::string, std::string>> tags_;
    int malformed_ = 0;
};

// Decodes base64, skipping white space; no answer for other characters or a broken end.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace quorlen::analysis
