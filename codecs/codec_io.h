// Writing helpers shared by the encoders of both codecs.
#pragma once

#include <cstdint>
#include <string_view>

#include "datasource/data_source.h"

namespace quorlen::codec_io {

// Pieces in which a message text is copied unchanged.
inline constexpr uint32_t kTextPieceSize = 511;

// True when the destination took every byte; an empty run is not written.
bool WriteAll(CKV_DataSource& destination, std::string_view bytes);

// Opens the destination (AppendMode when `append` is nonzero, else WriteMode) and then the
// message text for reading: 0, or 81 with nothing left open.
int32_t OpenForEncoding(CKV_DataSource* text, CKV_DataSource* destination, int32_t append);

// Copies the text to the destination until the text ends; false when a write fell short (the
// copy goes on all the same).
bool CopyText(CKV_DataSource& text, CKV_DataSource& destination);

// Closes the destination and the text, each whatever the other answers: 82 when a close failed,
// else 83 when the copy was not complete, else 0.
int32_t CloseAfterCopy(CKV_DataSource& text, CKV_DataSource& destination, bool complete);

}  // namespace quorlen::codec_io
