// The attachment codec interface, shared by the MIME and the uuencode codecs.
#pragma once

#include <cstdint>

#include "datasource/data_source.h"
#include "foundation/string_list.h"

class CKV_Msg;

// Transfer-encoding numbers of a part.
inline constexpr int32_t kEncoding7Bit = 0;
inline constexpr int32_t kEncodingBase64 = 1;
inline constexpr int32_t kEncodingQuotedPrintable = 2;
inline constexpr int32_t kEncoding8Bit = 3;
inline constexpr int32_t kEncodingBinary = 4;
inline constexpr int32_t kEncodingBinHex = 5;
inline constexpr int32_t kEncodingMultipart = 6;
// A part whose body is a uuencoded block (x-uuencode, uuencode, x-uue).
inline constexpr int32_t kEncodingUuencode = 7;

class CKV_Encode {
  public:
    static constexpr int32_t kCharsetNameSize = 41;  // 40 characters and the terminator

    int32_t textBodyFlag = 0;
    // The MIME codec labels the message text text/html only when this is nonzero and textBodyFlag
    // is zero.
    int32_t htmlBodyFlag = 0;
    // When empty, the MIME text part is written as US-ASCII; otherwise the HTML body record takes
    // this charset too.
    char bodyCharset[kCharsetNameSize] = {};
    CKV_Msg* ownerMessage = nullptr;  // not owned

    CKV_Encode() = default;
    CKV_Encode(const CKV_Encode&) = delete;
    CKV_Encode& operator=(const CKV_Encode&) = delete;
    virtual ~CKV_Encode() = default;

    // Decoding: ScanSource first, then the bodies and the attachments of what it indexed, read
    // from the codec's own clone of the source. Composition: ClearAttachments, AppendAttachment
    // (with AddPartHeader lines), AttachHtmlBody, then EncodeMessage and GlobalHeader.

    // The codec's constant name: "Mime" or "UUEncode".
    virtual const char* EncodingName() = 0;
    // The records of the attachment list: scanned parts not yet taken as bodies, or appended files.
    virtual int32_t AttachmentCount() = 0;
    // Destroys every record and what it owns; the list is empty after it.
    virtual void ClearAttachments() = 0;
    // Adds a file read from a clone of `source` under `name` (null: none), at the front when
    // `atFront`; 0, or 81 when the source cannot be opened for reading.
    virtual int32_t AppendAttachment(CKV_DataSource* source, const char* name,
                                     CKV_StringList* parameters, int32_t atFront) = 0;
    // Replaces the HTML alternative EncodeMessage writes; 0, or 1 for a codec without HTML.
    virtual int32_t AttachHtmlBody(const char* html) = 0;
    // Removes the HTML alternative; 0, or 1 for a codec without HTML.
    virtual int32_t DetachHtmlBody() = 0;
    // Adds a header line to the most recently appended record; 0, or -1 when none was appended.
    virtual int32_t AddPartHeader(const char* line) = 0;
    // How many message-level header lines the last EncodeMessage produced.
    virtual int32_t GlobalHeaderCount() = 0;
    // One of those lines (owned by the codec), or null outside 0 to GlobalHeaderCount() - 1.
    virtual const char* GlobalHeader(int32_t index) = 0;
    // Writes `text` with the attachments and the HTML alternative, encoded, into `destination`
    // (opened to append when `append`); 0 or the result code of the failed step.
    virtual int32_t EncodeMessage(CKV_DataSource* text, CKV_DataSource* destination,
                                  int32_t append) = 0;
    // Replaces the record's name by its RFC 2047 form in `charset` (Q when `useQ`, else B); 0,
    // or 1 for a codec that keeps names as they are.
    virtual int32_t EncodeAttachmentName(int32_t index, int32_t useQ, const char* charset) = 0;
    // Replaces the record's name by its decoded form when it holds encoded words, the charset
    // into `charsetOut` (41 bytes, or null); 0, or 1 for a codec that keeps names as they are.
    virtual int32_t DecodeAttachmentName(int32_t index, char* charsetOut) = 0;
    // Clones the whole message in `source` and indexes its parts: 0 when it is in the codec's
    // format, 1 when it is not, 81 when the clone cannot be opened.
    virtual int32_t ScanSource(CKV_DataSource* source) = 0;
    // Writes the next body into `destination` (the MIME codec takes that part off the list) and
    // sets textBodyFlag, htmlBodyFlag and bodyCharset; 0 or a result code.
    virtual int32_t ExtractBody(CKV_DataSource* destination, int32_t append) = 0;
    // A record's decoded size in bytes, as estimated when it was scanned or appended; for an
    // index outside the list, the sum over every record.
    virtual int32_t AttachmentSize(int32_t index) = 0;
    // Copies the record's name and content type, each cut to its buffer's size (either may be
    // null), and its parameter texts; 0, or 1 for an index outside the list.
    virtual int32_t AttachmentInfo(int32_t index, char* name, int32_t nameSize, char* type,
                                   int32_t typeSize, CKV_StringList* parameters) = 0;
    // Writes the record's decoded bytes into `destination`; 0, 39 for an index outside the list,
    // 81 when a source cannot be opened, 83 when a write falls short, or the codec's own code.
    virtual int32_t ExtractAttachment(int32_t index, CKV_DataSource* destination,
                                      int32_t append) = 0;
    // 1 when the scanned source looks like the codec's format, else 0 (also without a source).
    virtual int32_t RecognizesSource() = 0;
};
