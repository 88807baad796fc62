// The MIME codec: analysis, extraction and composition of multipart messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codecs/encode.h"
#include "codecs/record_cursor.h"
#include "foundation/string_list.h"
#include "platform/clock.h"

// The class of a message's top-level media type, as the scan found it; the numbers are those
// the codec has always stored.
enum class ContentClass : int32_t {
    kText = 0,
    kImage = 1,
    kAudio = 2,
    kVideo = 3,
    kApplication = 4,
    kMessage = 5,
    kMultipart = 6,
    kUnknown = 9,  // a type the codec does not read, or none
};

// One part of a scanned message, or one attachment appended for composition.
struct MimePart {
    std::unique_ptr<CKV_DataSource> source;  // appended records only
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> contentType;
    std::unique_ptr<char[]> charset;
    std::unique_ptr<char[]> typeParameter;
    // Scanned records: the Content-ID without its angle brackets and blanks; null when none.
    std::unique_ptr<char[]> contentId;
    int32_t transferEncoding = 0;
    int32_t size = 0;
    int32_t offset = 0;
    int32_t length = 0;
    int32_t headerOffset = 0;  // scanned records: where the part's header fields begin
    // Scanned records: the part asks to be shown as an attachment (Content-Disposition), so it
    // is never taken as a body even without a name.
    bool attachmentDisposition = false;
    // Scanned records: the part asks to be shown inline, so a text part with a file name can
    // still be a body.
    bool inlineDisposition = false;
    std::unique_ptr<CKV_StringList> headers;
    MimePart* next = nullptr;  // owned by the codec's list
};

// Marks, by its lifetime, the expansion of a nested multipart part; it holds nothing.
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
    ContentClass contentClass = ContentClass::kUnknown;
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
    // The index of the first attachment whose Content-ID is `contentId` (as the header writes
    // it, without angle brackets; compared exactly), or -1 when none has it.
    int32_t FindContentId(std::string_view contentId) const;
    virtual int32_t ExpandNestedMultipart(int32_t start, int32_t end, int32_t index);

    // True when the last scan split the message into parts, or met its delimiters even though
    // no part stood between them.
    bool SplitIntoParts() const { return partCount > 0 || splitByDelimiters_; }

    // Fills `buffer` with a boundary of size - 1 characters.
    void MakeBoundary(char* buffer, int32_t size);

  private:
    // Analysis of a scanned message (mime_scan.cpp).
    void ClassifyContentType();
    // Walks the multipart body in [start, end) (end -1: to the end of the source), whose
    // delimiter lines begin with "--" and `boundary`, and adds a record for every leaf part at
    // any depth, in message order.
    void SplitParts(int32_t start, int32_t end, std::string_view boundary, bool digest);
    // Appends a record made from `pattern`; `endLink`, when given, is the list's null end link
    // (which saves the walk when many records are added in a row). Answers the new end link.
    MimePart** AddPartRecord(const MimePart& pattern, MimePart** endLink = nullptr);
    void ResetScan();

    // Extraction of parts (mime_extract.cpp).
    MimePart* RecordAt(int32_t index) const;
    void ForgetCursor() const { cursor_.Forget(); }
    void DestroyRecord(MimePart* record);
    // The first record, from the head, that may be handed out as the next body; null for none.
    MimePart* NextBodyRecord(int32_t& index) const;
    // `fileLineEnds`: a source widened from bare LF line ends gives them back for parts that
    // are copied or quoted-printable, so attachments keep the bytes the file stores.
    int32_t ExtractRecord(const MimePart& record, CKV_DataSource* destination, int32_t append,
                          bool fileLineEnds);
    int32_t CopyPart(const MimePart& record, CKV_DataSource* destination,
                     bool fileLineEnds = false);
    int32_t DecodeBase64Part(const MimePart& record, CKV_DataSource* destination);
    int32_t DecodeQuotedPrintablePart(const MimePart& record, CKV_DataSource* destination,
                                      bool fileLineEnds = false);
    // The block of a uuencoded part; a part without a begin line is copied as stored.
    int32_t DecodeUuencodedPart(const MimePart& record, CKV_DataSource* destination,
                                bool fileLineEnds);
    // Four characters to up to three bytes; answers the number of bytes used.
    static int32_t DecodeBase64Quad(const char* quad, uint8_t* out);

    BoundarySource boundarySource_;
    // The end link of the list while a scan appends records.
    MimePart** scanEndLink_ = nullptr;
    // Keeps walks over every index, and counts asked for in such walks, linear; removals
    // forget it.
    quorlen::codecs::RecordCursor<MimePart> cursor_;
    // Which bodies ExtractBody has handed out since the scan: the first call takes the text
    // body, the second the HTML alternative of a plain text.
    enum class BodiesTaken { kNone, kPlain, kHtmlAsText, kBoth };
    BodiesTaken bodiesTaken_ = BodiesTaken::kNone;
    bool splitByDelimiters_ = false;
};
