// PiecesAsUtf8: decoded header pieces converted, each with its own code page.
#include "message/header_pieces.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "foundation/utf8.h"
#include "message/charset_table.h"
#include "message/message.h"
#include "platform/code_page.h"
#include "platform/crt.h"

namespace quorlen::message {

namespace {

// Words that stand side by side in one charset convert as one byte run: a sender may split a
// multi-byte character between two words.
void MergeNeighbourWords(std::vector<DecodedPiece>& pieces) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        DecodedPiece& piece = pieces[i];
        if (kept > 0 && piece.word && pieces[kept - 1].word &&
            platform::EqualsIgnoreCase(pieces[kept - 1].charset, piece.charset)) {
            pieces[kept - 1].bytes += piece.bytes;
            continue;
        }
        if (kept != i) {
            pieces[kept] = std::move(piece);
        }
        ++kept;
    }
    pieces.resize(kept);
}

// The charset a word names, without the language an RFC 2231 word may add after '*'; empty
// for the text between words.
std::string WordCharset(const DecodedPiece& piece) {
    return piece.word ? piece.charset.substr(0, piece.charset.find('*')) : std::string();
}

}  // namespace

std::string PiecesAsUtf8(const CKV_Msg& message, std::vector<DecodedPiece> pieces,
                         bool textIsUtf8) {
    MergeNeighbourWords(pieces);
    std::u16string wide;
    for (const DecodedPiece& piece : pieces) {
        const std::string wordCharset = WordCharset(piece);
        const uint32_t codePage =
            !wordCharset.empty()
                ? static_cast<uint32_t>(LookupCharset(wordCharset.c_str())->codePage)
                : message.TextCodePage(piece.bytes, textIsUtf8 && !piece.word);
        if (!platform::AppendMultiByteAsWide(codePage, piece.bytes, wide)) {
            platform::AppendMultiByteAsWide(message.HeaderCodePage(), piece.bytes, wide);
        }
    }
    std::string utf8;
    AppendUtf8(wide, utf8);
    return utf8;
}

}  // namespace quorlen::message
