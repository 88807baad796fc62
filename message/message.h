// The parsed form of one e-mail message: typed header records, two body buffers and the codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/encode.h"
#include "datasource/data_source.h"
#include "foundation/t_string_list.h"
#include "message/charset_table.h"
#include "message/field_text.h"
#include "message/folded_lines.h"

// Field types: 1 to 20 the known fields, 21 custom fields, 0 any field in queries. The numbers
// are those stored and passed by callers; each names the field of its table name.
using FieldType = int32_t;
inline constexpr FieldType kFieldAll = 0;
inline constexpr FieldType kFieldMessageId = 1;
inline constexpr FieldType kFieldTo = 2;
inline constexpr FieldType kFieldCc = 3;
inline constexpr FieldType kFieldBcc = 4;
inline constexpr FieldType kFieldFrom = 5;
inline constexpr FieldType kFieldSubject = 6;
inline constexpr FieldType kFieldReceived = 7;
inline constexpr FieldType kFieldInReplyTo = 8;
inline constexpr FieldType kFieldKeywords = 9;
inline constexpr FieldType kFieldComments = 10;
inline constexpr FieldType kFieldDate = 11;
inline constexpr FieldType kFieldReplyTo = 12;
inline constexpr FieldType kFieldReferences = 13;
inline constexpr FieldType kFieldNewsgroups = 14;
inline constexpr FieldType kFieldXref = 15;
inline constexpr FieldType kFieldXMailer = 16;
inline constexpr FieldType kFieldXNewsreader = 17;
inline constexpr FieldType kFieldMimeVersion = 18;
inline constexpr FieldType kFieldThreadTopic = 19;
inline constexpr FieldType kFieldContentType = 20;
inline constexpr FieldType kFieldCustom = 21;
inline constexpr FieldType kLastKnownField = 20;

// The table name of a field type ("Subject:", ...), or null outside 0 to 21.
const char* FieldTypeName(FieldType type);

struct HeaderField {
    FieldText name;   // never null once added
    FieldText value;  // never null once added
    FieldType type = kFieldCustom;
    bool valueIsUtf8 = false;  // set once encoded words were decoded into the value as UTF-8
    // A line that goes on with a field before it: a folded line that no field precedes (the
    // first line of the header), or the record of one folded line made for a per-line query.
    bool continuation = false;
    // The record's line, kept in its block: `lineLength` bytes, the value as read from
    // `valueStart` on. 0 for a record not made by Make.
    uint32_t lineLength = 0;
    uint32_t valueStart = 0;
    // The field's lines after its first, null for a field of one line: a folded field is one
    // record, its continuation lines held here.
    std::unique_ptr<FoldedLines> folds;
    HeaderField* next = nullptr;  // owned by the message's list

    // The first line as the message holds it, without its line end (for a record added by
    // AddField, its name and value as one line); it stays as read when the value is decoded in
    // place. Empty for a record not made by Make.
    std::string_view Line() const {
        return lineLength == 0
                   ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(this + 1), lineLength);
    }
    // The first line's value as read: the line from `valueStart` on.
    std::string_view RawValue() const { return Line().substr(valueStart); }
    // The value as read from its first NUL byte on, which the text of `value` (read or decoded)
    // stops short of; empty without one.
    std::string_view AfterNul() const {
        const std::string_view raw = RawValue();
        const std::size_t nul = raw.find('\0');
        return nul == std::string_view::npos ? std::string_view() : raw.substr(nul);
    }

    // The field's stored lines, from 0 its first: each is one record to the per-line queries,
    // the lines after the first continuation lines, whose value is the whole line.
    std::size_t LineCount() const { return 1 + (folds != nullptr ? folds->Count() : 0); }
    std::string_view LineAt(std::size_t k) const { return k == 0 ? Line() : folds->Line(k - 1); }
    // The value of line `k`, decoded when it was decoded in place.
    const char* ValueAt(std::size_t k) const { return k == 0 ? value.get() : folds->Value(k - 1); }
    bool ValueIsUtf8At(std::size_t k) const {
        return k == 0 ? valueIsUtf8 : folds->ValueIsUtf8(k - 1);
    }
    // AfterNul for line `k`.
    std::string_view AfterNulAt(std::size_t k) const {
        if (k == 0) {
            return AfterNul();
        }
        const std::string_view line = folds->Line(k - 1);
        const std::size_t nul = line.find('\0');
        return nul == std::string_view::npos ? std::string_view() : line.substr(nul);
    }
    // Line `k` as a record of its own: this record for the first line, else the record
    // FoldedLines makes for it.
    HeaderField& LineRecord(std::size_t k) const;

    // A record whose line, name and value are kept in one block with it: a message of many
    // short fields costs one allocation per field. The value is `line` from `valueStart` on. A
    // known field's name is the table's own text.
    static std::unique_ptr<HeaderField> Make(std::string_view line, std::size_t valueStart,
                                             std::string_view name, bool nameFromTable,
                                             bool addSpace);
    // Records come from Make or from plain new; either is freed with delete.
    static void operator delete(void* record) { ::operator delete(record); }
};

class CKV_Msg {
  public:
    static constexpr int32_t kCodecSlots = 5;
    static constexpr int32_t kCharsetNameSize = 41;
    static constexpr int32_t kQueryBufferSize = 260;
    static constexpr int32_t kJoinBufferSize = 1024;

    HeaderField* headerList = nullptr;  // owned
    std::unique_ptr<char[]> textBody;
    std::unique_ptr<char[]> htmlBody;  // null until the first load; read as empty
    // The least size of a body buffer: a buffer is made larger when its body needs it, so a
    // body is always whole; read a body up to its terminator.
    int32_t maxBodyLength = 131072;
    std::unique_ptr<CKV_Encode> codecs[kCodecSlots];
    int32_t codecCount = 2;
    int32_t defaultCodec = 1;
    int32_t selectedCodec = 1;
    int32_t decodedByCodec = 0;
    int32_t hasHtmlBody = 0;
    const CharsetInfo* charsetInfo = nullptr;
    char charsetName[kCharsetNameSize] = {};
    char textCharsetName[kCharsetNameSize] = {};
    char htmlCharsetName[kCharsetNameSize] = {};
    char headerCharsetName[kCharsetNameSize] = {};
    // The code page a reader chose for text that names no charset (quorlen-dump --charset);
    // 0 leaves such text to the usual rule. Loading keeps it.
    uint32_t unnamedTextCodePage = 0;

    CKV_Msg();
    CKV_Msg(const CKV_Msg&) = delete;
    CKV_Msg& operator=(const CKV_Msg&) = delete;
    virtual ~CKV_Msg();

    // Loading (the source is not open; the message opens and closes it): 0, 74 when the source
    // cannot be opened or read, 75 when it cannot be closed, or 108; a body is always whole,
    // however long.
    int32_t LoadMessage(CKV_DataSource* source);
    // Adds a record; a value that begins with a blank after a record of the same type and name
    // continues that record's field as a line of it.
    int32_t AddField(const char* value, const char* name, FieldType type);
    int32_t JoinContentType(char* out);

    // Header queries; the copying ones take a 260-byte buffer. They count and index stored
    // lines: each line of a folded field is a record to them, as it was read.
    int32_t CountFields(FieldType type);
    int32_t GetFieldName(FieldType type, char* out, uint32_t* length);
    const char* FindFieldValue(FieldType type, int32_t index);
    // The record behind FindFieldValue (for a continuation line, the record made for it), or
    // null.
    const HeaderField* FindField(FieldType type, int32_t index) const;
    // The fields whose name equals `name` ignoring case, in list order: each record stands for
    // all its lines.
    std::vector<const HeaderField*> RecordsNamed(const char* name) const;
    int32_t GetFieldValue(FieldType type, char* out, uint32_t* length, int32_t index);
    int32_t GetCustomFieldName(int32_t index, char* out, uint32_t* length);
    int32_t CountFieldsByName(const char* name);
    const char* FindValueByName(const char* name, int32_t index);
    int32_t JoinValuesByName(const char* name, char* out);
    int32_t RemoveFields(FieldType type, const char* name);

    // Decoding of encoded words in place, and wide text.
    int32_t DecodeFieldValues(FieldType type, char* charsetOut);
    int32_t DecodeValuesByName(const char* name, char* charsetOut);
    int32_t DecodeCustomValues(const char16_t* name, char* charsetOut);
    // Decodes the encoded words of one record's lines in place, each line on its own; the
    // charset of a decoded word becomes headerCharsetName. True when a value was replaced by
    // its decoded text (a text that failed to decode stays as it was, and fails again on a
    // later call).
    bool DecodeRecord(HeaderField* field, char* charsetOut);
    int32_t GetFieldValueWide(FieldType type, int32_t index, char16_t* out, uint32_t* length);
    int32_t GetCustomValueWide(const char16_t* name, char16_t* out);
    int32_t GetTextBody(char* out, uint32_t size, uint32_t* length);
    int32_t GetTextBodyWide(uint32_t size, char16_t* out, uint32_t* length);
    int32_t GetHtmlBody(char* out, uint32_t size, uint32_t* length);
    int32_t GetHtmlBodyWide(uint32_t size, char16_t* out, uint32_t* length);
    // The same size protocol, the body read in `codePage` instead of its own part's character
    // set (a reader's choice when the message names the wrong one, or none).
    int32_t GetTextBodyWideAs(uint32_t codePage, uint32_t size, char16_t* out, uint32_t* length);
    int32_t GetHtmlBodyWideAs(uint32_t codePage, uint32_t size, char16_t* out, uint32_t* length);
    int32_t GetAttachmentInfoWide(int32_t index, char16_t* nameOut, char16_t* typeOut,
                                  CKV_TStringList* params);
    // True when a header line named a field: a file whose lines hold none (an empty file, a
    // program, a text) may be no message at all.
    bool HoldsHeaderFields() const;
    // The codec that holds the attachments: the one that recognised the message, else the
    // default one; null when that slot is empty. Every list of attachments asks here.
    CKV_Encode* AttachmentCodec() const;
    // The code page an attachment name shows in: UTF-8 for well-formed UTF-8, else CP_ACP.
    static uint32_t AttachmentNameCodePage(std::string_view name);

    // The code pages the wide-text operations convert with. HeaderCodePage is that of a header
    // value in the message's own character set: one neither decoded nor written in UTF-8.
    uint32_t HeaderCodePage() const;
    uint32_t TextBodyCodePage() const;
    uint32_t HtmlBodyCodePage() const;
    // A body's bytes: up to its terminator, or, when its code page spells text with NUL bytes
    // (UTF-16, UTF-32), all that was decoded into it. Empty when there is no buffer.
    std::string_view TextBodyBytes() const;
    std::string_view HtmlBodyBytes() const;
    // The code page of one header record's value (of its first line): UTF-8 once decoded, or
    // for raw 8-bit bytes that are well-formed UTF-8; else HeaderCodePage.
    uint32_t ValueCodePage(const HeaderField& field) const;
    // The code page of raw header text: UTF-8 when `isUtf8` or when its 8-bit bytes are
    // well-formed UTF-8, else HeaderCodePage.
    uint32_t TextCodePage(std::string_view text, bool isUtf8) const;
    // Appends the values of every line of `records`, joined, each read with its own code page;
    // with `maxUnits`, only about as much as makes that many units of `out` is read (a reader
    // that shows the start of a value of megabytes), the units past it cut off.
    void AppendValuesWide(std::span<const HeaderField* const> records, std::u16string& out,
                          std::size_t maxUnits = SIZE_MAX) const;

  private:
    // Copies `text` with its terminator when it is shorter than `size` and sets `length` to its
    // length (0); otherwise sets `length` to the size it needs and copies nothing (35).
    static int32_t CopyBySize(const char* text, char* out, uint32_t size, uint32_t* length);

    // Joins the values of the records named `name` (ignoring case) or, for a null name, of type
    // `type`, in list order; 0 once the total reaches `limit` characters.
    int32_t JoinValues(FieldType type, const char* name, char* out, std::size_t limit);
    void FreeHeaderList();
    // Decodes the encoded words of every record that `matches`, in list order.
    template <typename Predicate>
    void DecodeMatching(char* charsetOut, Predicate matches) {
        for (HeaderField* field = headerList; field != nullptr; field = field->next) {
            if (matches(field)) {
                DecodeRecord(field, charsetOut);
            }
        }
    }
    // DecodeRecord for the record's first line alone.
    bool DecodeLine(HeaderField* field, char* charsetOut);
    static int32_t BodyNarrow(const char* body, char* out, uint32_t size, uint32_t* length);
    static int32_t BodyWide(const char* body, std::size_t decodedSize, uint32_t codePage,
                            uint32_t size, char16_t* out, uint32_t* length);
    void AppendRecord(std::unique_ptr<HeaderField> record);
    // The last record of headerList, or null; keeps headerTail_ on it.
    HeaderField* LastRecord();
    // Adds the record of a line read from the message: its value from `valueStart` on, under
    // `name` (custom) or the type's table name; 1, or 0 when memory runs out.
    int32_t AddLine(std::string_view line, std::size_t valueStart, const char* name, FieldType type,
                    bool continuation);
    int32_t ReadHeaderLines(CKV_DataSource* source);
    bool RunCodecs(CKV_DataSource* source);
    bool ExtractBodies(int32_t slot);
    // True when the selected codec is the MIME codec and its scan split the message into parts.
    bool ReadAsMimeParts() const;
    // The next body the codec hands out, in a buffer that fits it (an empty one when the codec
    // fails); null when memory runs out.
    std::unique_ptr<char[]> ExtractBodyInto(CKV_Encode* codec, bool& extracted,
                                            std::size_t& decodedSize);
    // The body as text lines from `start` into textBody.
    int32_t ReadPlainBody(CKV_DataSource* source, int32_t start);
    void TakeCharsetFromContentType();
    // The code page of a body: its part's charset, else the message's, else UTF-8 for
    // well-formed 8-bit UTF-8.
    uint32_t BodyCodePage(const char* body, const char* partCharset) const;

    bool namesCharset_ = false;    // the last load found a Content-Type charset
    bool textBodyIsHtml_ = false;  // the codec gave an HTML part as the text body
    // Bytes a codec decoded into each body, NULs included; 0 for a body read as text lines.
    std::size_t textBodySize_ = 0;
    std::size_t htmlBodySize_ = 0;
    HeaderField* headerTail_ = nullptr;  // last record of headerList, so appending stays linear
};
