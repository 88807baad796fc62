// The building blocks of MIME composition: the message-level header list, delimiter lines, the
// five part writers and the copy of a scanned part. Used by CKV_MimeEncode and by its tests.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codecs/mime_encode.h"

namespace quorlen::mime_compose {

// The transfer-encoding number of the first parameter text of AppendAttachment: a missing or
// empty text and a number outside 0 to 6 give base64; a text without leading digits gives 0.
int32_t ParseTransferEncoding(const char* text);

// Adds the line to the codec's globalHeaders after removing the owner message's custom fields
// that the line replaces (same name up to the last colon). Answers 0.
int32_t AddGlobalHeader(CKV_MimeEncode& codec, const char* line);

// "\r\n--" boundary "\r\n", or "--\r\n" after the boundary when closing. Results are not kept.
void WriteDelimiter(CKV_DataSource& destination, std::string_view boundary, bool closing);

// The part writers: open the record's source, write the part header and the content, close the
// source. 0, 81 (no source or it can't be opened), 83 (a short write), 84 or 85. Each writes the
// record's name and charset; a header field over the writer's cap is folded.
int32_t Write7BitPart(const MimePart& record, CKV_DataSource& destination);
int32_t Write8BitPart(const MimePart& record, CKV_DataSource& destination);
int32_t WriteBinaryPart(const MimePart& record, CKV_DataSource& destination);
int32_t WriteBase64Part(const MimePart& record, CKV_DataSource& destination, const char* alphabet);
int32_t WriteQuotedPrintablePart(const MimePart& record, CKV_DataSource& destination);
// The base64 writer with the content type for a record that names none.
int32_t WriteBase64PartTyped(const MimePart& record, CKV_DataSource& destination,
                             const char* alphabet, std::string_view defaultType);

// Whether the source holds bytes that a reader can't take as lines of text: a NUL byte or a line
// of more than 998 bytes. False when it can't be opened.
bool HoldsNonTextBytes(CKV_DataSource& source);

// Four base64 characters of up to three bytes (count 1 to 3), '=' filling a short group.
std::array<char, 4> EncodeBase64Triple(const unsigned char* bytes, int32_t count,
                                       const char* alphabet);

// Writes a scanned part again, its header lines included, from the codec's decodeSource, which
// the caller has opened for reading; closes it.
void CopyScannedRecord(CKV_MimeEncode& codec, const MimePart& record, CKV_DataSource& destination);

}  // namespace quorlen::mime_compose
