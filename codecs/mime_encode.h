// The MIME codec: analysis, extraction and composition of multipart messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "codecs/encode.h"
#include "foundation/string_list.h"
#include "platform/clock.h"

// One part of a scanned message, or one attachment appended for composition.
struct MimePart {
    std::unique_ptr<CKV_DataSource> source;  // appended records only
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> contentType;
    std::unique_ptr<char[]> charset;
    std::unique_ptr<char[]> typeParameter;
    int32_t transferEncoding = 0;
    int32_t size = 0;
    int32_t offset = 0;
    int32_t length = 0;
    int32_t headerOffset = 0;  // scanned records: where the part's header fields begin
    std::unique_ptr<CKV_StringList> headers;
    MimePart* next = nullptr;  // owned by the codec's list
};

// Played no further role than existing while a nested multipart part is expanded.
class CKV_ComplexMimeNode {
  public:
    virtual ~CKV_ComplexMimeNode() = default;
};

// Where the boundary generator takes the time and its random characters from. The production
// codec uses the system clock and the process's seeded generator; tests inject fixed ones.
struct BoundarySource {
    platform::SystemTime (*now)() = nullptr;
    int (*random)() = nullptr;
};

class CKV_MimeEncode : public CKV_Encode {
  public:
    static constexpr int32_t kBoundarySize = 100;

    std::unique_ptr<CKV_DataSource> decodeSource;
    MimePart* parts = nullptr;  // owned list
    MimePart* lastAppended = nullptr;
    MimePart* htmlBodyPart = nullptr;
    MimePart* bodyPart = nullptr;
    CKV_StringList globalHeaders;
    char base64Alphabet[128] = {};
    char outerBoundary[kBoundarySize] = {};
    char innerBoundary[kBoundarySize] = {};
    char scanDelimiter[kBoundarySize] = {};
    int32_t contentClass = 9;
    int32_t partCount = 0;

    CKV_MimeEncode();
    explicit CKV_MimeEncode(const BoundarySource& boundarySource);
    ~CKV_MimeEncode() override;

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
    virtual int32_t ExpandNestedMultipart(int32_t start, int32_t end, int32_t index);

    // Fills `buffer` with a boundary of size - 1 characters.
    void MakeBoundary(char* buffer, int32_t size);

  private:
    // Analysis of a scanned message (mime_scan.cpp).
    int32_t FindInSource(const char* pattern, int32_t start, uint32_t limit);
    void ClassifyContentType();
    int32_t ExtractBoundary(int32_t start, int32_t end, char* out, int32_t outSize);
    int32_t SplitParts(int32_t start, const char* delimiter);
    // SplitParts for a delimiter met in a part's header, unless the same delimiter was already
    // split from this start or an earlier one in this scan, or the scan's allowance for such
    // searches is spent.
    void SplitNestedParts(int32_t start, const char* delimiter);
    // Appends a record made from `pattern`; `endLink`, when given, is the list's null end link
    // (which saves the walk when many records are added in a row). Answers the new end link.
    MimePart** AddPartRecord(const MimePart& pattern, MimePart** endLink = nullptr);
    void AnalyseParts();
    int32_t ReadTransferEncoding(int32_t position, const char* firstDelimiters);
    std::string ReadUnfoldedHeader(int32_t& position);
    void ParsePartHeaders(MimePart& record, int32_t position);
    void ParseFollowingField(MimePart& record, int32_t position);

    // Extraction of parts (mime_extract.cpp).
    MimePart* RecordAt(int32_t index) const;
    void DestroyRecord(MimePart* record);
    int32_t CopyPart(const MimePart& record, CKV_DataSource* destination);
    int32_t DecodeBase64Part(const MimePart& record, CKV_DataSource* destination);
    int32_t DecodeQuotedPrintablePart(const MimePart& record, CKV_DataSource* destination);
    // Four characters to up to three bytes; answers the number of bytes used.
    static int32_t DecodeBase64Quad(const char* quad, uint8_t* out);

    BoundarySource boundarySource_;
    // Per scan: the earliest start each delimiter (upper-cased) was split from, the size of the
    // source, the most records the scan may create and the bytes nested splits may still search.
    std::unordered_map<std::string, int32_t> splitStarts_;
    int32_t sourceSize_ = 0;
    int32_t recordLimit_ = 0;
    int64_t nestedSplitAllowance_ = 0;
};
