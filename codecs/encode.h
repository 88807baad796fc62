// The attachment codec interface, shared by the MIME and the uuencode codecs.
#pragma once

#include <cstdint>

#include "datasource/data_source.h"
#include "foundation/string_list.h"

class CKV_Msg;

// Transfer-encoding numbers of a part.
inline constexpr int32_t kEncoding7Bit = 0;
// ParseTransferEncoding falls back to this for null or empty text and for numbers outside 0 to 6,
// such as "7" or "-1"; a word such as "abc" gives 0 instead.
inline constexpr int32_t kEncodingBase64 = 1;
inline constexpr int32_t kEncodingQuotedPrintable = 2;
inline constexpr int32_t kEncoding8Bit = 3;
inline constexpr int32_t kEncodingBinary = 4;
// WriteRecordContent answers kSourceFailure for this number, and the records after it are then not
// written.
inline constexpr int32_t kEncodingBinHex = 5;
inline constexpr int32_t kEncodingMultipart = 6;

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

    virtual const char* EncodingName() = 0;
    virtual int32_t AttachmentCount() = 0;
    virtual void ClearAttachments() = 0;
    // The MIME codec reads `parameters` by position: 0 transfer encoding, 1 content type, 2
    // charset, 3 type parameter. It keeps a clone of `source`.
    virtual int32_t AppendAttachment(CKV_DataSource* source, const char* name,
                                     CKV_StringList* parameters, int32_t atFront) = 0;
    virtual int32_t AttachHtmlBody(const char* html) = 0;
    virtual int32_t DetachHtmlBody() = 0;
    virtual int32_t AddPartHeader(const char* line) = 0;
    // With attachments present, the MIME EncodeMessage rebuilds these lines, so read them after
    // it.
    virtual int32_t GlobalHeaderCount() = 0;
    virtual const char* GlobalHeader(int32_t index) = 0;
    virtual int32_t EncodeMessage(CKV_DataSource* text, CKV_DataSource* destination,
                                  int32_t append) = 0;
    virtual int32_t EncodeAttachmentName(int32_t index, int32_t useQ, const char* charset) = 0;
    virtual int32_t DecodeAttachmentName(int32_t index, char* charsetOut) = 0;
    virtual int32_t ScanSource(CKV_DataSource* source) = 0;
    virtual int32_t ExtractBody(CKV_DataSource* destination, int32_t append) = 0;
    virtual int32_t AttachmentSize(int32_t index) = 0;
    virtual int32_t AttachmentInfo(int32_t index, char* name, int32_t nameSize, char* type,
                                   int32_t typeSize, CKV_StringList* parameters) = 0;
    virtual int32_t ExtractAttachment(int32_t index, CKV_DataSource* destination,
                                      int32_t append) = 0;
    virtual int32_t RecognizesSource() = 0;
};
