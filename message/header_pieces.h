// A header value's decoded pieces as one UTF-8 text: the conversion shared by the in-place
// decoding of a record and the whole fields.
#pragma once

#include <string>
#include <vector>

#include "headerencoding/header_encoding.h"

class CKV_Msg;

namespace quorlen::message {

// Each word in the charset it names (words side by side in one charset as one byte run, so a
// character split between them survives), the text between words as UTF-8 when `textIsUtf8`
// or when its 8-bit bytes are well-formed UTF-8, else in the message's header charset.
std::string PiecesAsUtf8(const CKV_Msg& message, std::vector<DecodedPiece> pieces, bool textIsUtf8);

}  // namespace quorlen::message
