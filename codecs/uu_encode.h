// The uuencode codec: files carried as "begin" ... "end" blocks inside the body text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "codecs/encode.h"
#include "codecs/uu_record_list.h"

class CKV_UUEncode : public CKV_Encode {
  public:
    std::unique_ptr<CKV_DataSource> decodeSource;
    int32_t bodyStart = -1;
    int32_t firstBegin = -1;

    CKV_UUEncode() = default;
    ~CKV_UUEncode() override;

    const char* EncodingName() override;
    int32_t AttachmentCount() override;
    void ClearAttachments() override;
    int32_t AppendAttachment(CKV_DataSource* source, const char* name, CKV_StringList* parameters,
                             int32_t atFront) override;
    int32_t AttachHtmlBody(const char* html) override;
    int32_t DetachHtmlBody() override;
    int32_t AddPartHeader(const char* line) override;
    int32_t GlobalHeaderCount() override;
    const char* GlobalHeader(int32_t index) override;
    int32_t EncodeMessage(CKV_DataSource* text, CKV_DataSource* destination,
                          int32_t append) override;
    int32_t EncodeAttachmentName(int32_t index, int32_t useQ, const char* charset) override;
    int32_t DecodeAttachmentName(int32_t index, char* charsetOut) override;
    int32_t ScanSource(CKV_DataSource* source) override;
    int32_t ExtractBody(CKV_DataSource* destination, int32_t append) override;
    int32_t AttachmentSize(int32_t index) override;
    int32_t AttachmentInfo(int32_t index, char* name, int32_t nameSize, char* type,
                           int32_t typeSize, CKV_StringList* parameters) override;
    int32_t ExtractAttachment(int32_t index, CKV_DataSource* destination, int32_t append) override;
    int32_t RecognizesSource() override;

    // The record at a 0-based index, or nothing.
    std::optional<UUAttachment> Record(int32_t index) const { return records_.At(index); }

  private:
    // The position of the "end\r\n" that closes a block whose "begin" is at `blockStart`.
    int32_t FindBlockEnd(int32_t blockStart);
    // Where the text after the block at `blockStart` goes on: past its end line; -1 without one.
    int32_t TextAfterBlock(int32_t blockStart);
    // The same answer taken from the end the scan found, for a block whose lines every line
    // reader reads alike (see PlainBlock); -1 where the block's lines must be read one by one.
    int32_t PlainBlockEnd(const UUAttachment& record);
    // Copies the source from `from` to `to` (to its end when `to` is -1) into `destination`.
    int32_t CopyBodyText(int32_t from, int32_t to, CKV_DataSource& destination);
    int32_t EncodeAppendedRecord(const UUAttachment& record, CKV_DataSource* destination);
    int32_t CopyFoundRecord(const UUAttachment& record, CKV_DataSource* destination);
    int32_t FindCopyStart(int32_t blockStart);

    quorlen::codecs::UuRecordList records_;
    // Answers of the last "end\r\n" search of a scan, reused while no NUL byte can make the
    // search window layout matter (see FindBlockEnd).
    int32_t lastSearchStart_ = -1;
    int32_t lastBlockEnd_ = -1;
    int64_t firstNulByte_ = -1;
};
