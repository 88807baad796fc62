// OpenPGP blocks inside a text body (RFC 4880 §7 and §6.2): a clear-signed text and an armored
// message, found where a line begins, and the signed text of a clear-signed block read out of
// its armour.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorlen::containers {

struct InlinePgpBlock {
    enum class Kind { Signed, Encrypted };
    Kind kind = Kind::Signed;
    size_t begin = 0;  // where the block's first line starts in the text
    size_t end = 0;    // just after its last line's line end
    std::string_view armour;
};

class InlinePgp {
  public:
    // The first block of `text`, from its BEGIN line to the end of its END line; none when the
    // text holds no whole block.
    static std::optional<InlinePgpBlock> Find(std::string_view text);
    // The text a clear-signed block signs: after the blank line that ends its armour headers,
    // before the signature, with the dash escapes undone; its line ends as they stand.
    static std::string SignedText(std::string_view clearSigned);
};

}  // namespace quorlen::containers
