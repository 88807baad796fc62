// The parsed form of one e-mail message: typed header records, two body buffers and the codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "codecs/encode.h"
#include "datasource/data_source.h"
#include "foundation/t_string_list.h"
#include "message/charset_table.h"
#include "message/field_text.h"

// Field types: 1 to 20 the known fields, 21 custom fields, 0 any field in queries.
using FieldType = int32_t;
inline constexpr FieldType kFieldAll = 0;
inline constexpr FieldType kFieldMessageId = 1;
inline constexpr FieldType kFieldReceived = 7;
inline constexpr FieldType kFieldContentType = 20;
inline constexpr FieldType kFieldCustom = 21;
inline constexpr FieldType kLastKnownField = 20;

// The table name of a field type ("Subject:", ...), or null outside 0 to 21.
const char* FieldTypeName(FieldType type);

struct HeaderField {
    FieldText name;   // never null once added
    FieldText value;  // never null once added
    FieldType type = kFieldCustom;
    HeaderField* next = nullptr;  // owned by the message's list

    // A record whose name and value are kept in one block with it: a message of many short
    // fields costs one allocation per field. A known field's name is the table's own text.
    static std::unique_ptr<HeaderField> Make(std::string_view value, std::string_view name,
                                             bool nameFromTable, bool addSpace);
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

    CKV_Msg();
    CKV_Msg(const CKV_Msg&) = delete;
    CKV_Msg& operator=(const CKV_Msg&) = delete;
    virtual ~CKV_Msg();

    // Loading (the source is not open; the message opens and closes it): 0, 35, 74, 75 or 108.
    int32_t LoadMessage(CKV_DataSource* source);
    int32_t AddField(const char* value, const char* name, FieldType type);
    int32_t JoinContentType(char* out);

    // Header queries; the copying ones take a 260-byte buffer.
    int32_t CountFields(FieldType type);
    int32_t GetFieldName(FieldType type, char* out, uint32_t* length);
    const char* FindFieldValue(FieldType type, int32_t index);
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
    // Decodes the encoded words of one record in place; the charset of a decoded word becomes
    // headerCharsetName. True when the value was replaced by its decoded text (a text that
    // failed to decode stays as it was, and fails again on a later call).
    bool DecodeRecord(HeaderField* field, char* charsetOut);
    int32_t GetFieldValueWide(FieldType type, int32_t index, char16_t* out, uint32_t* length);
    int32_t GetCustomValueWide(const char16_t* name, char16_t* out);
    int32_t GetTextBody(char* out, uint32_t size, uint32_t* length);
    int32_t GetTextBodyWide(uint32_t size, char16_t* out, uint32_t* length);
    int32_t GetHtmlBody(char* out, uint32_t size, uint32_t* length);
    int32_t GetHtmlBodyWide(uint32_t size, char16_t* out, uint32_t* length);
    int32_t GetAttachmentInfoWide(int32_t index, char16_t* nameOut, char16_t* typeOut,
                                  CKV_TStringList* params);

    // The code pages the wide-text operations convert with.
    uint32_t HeaderCodePage() const;
    uint32_t TextBodyCodePage() const;
    uint32_t HtmlBodyCodePage() const;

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
    static int32_t BodyNarrow(const char* body, char* out, uint32_t size, uint32_t* length);
    static int32_t BodyWide(const char* body, uint32_t codePage, uint32_t size, char16_t* out,
                            uint32_t* length);
    void AppendRecord(std::unique_ptr<HeaderField> record);
    int32_t ReadHeaderLines(CKV_DataSource* source, char* line);
    bool RunCodecs(CKV_DataSource* source);
    void ExtractBodyInto(CKV_Encode* codec, char* body, bool& extracted);
    int32_t ReadPlainBody(CKV_DataSource* source, char* line);
    void TakeCharsetFromContentType();

    HeaderField* headerTail_ = nullptr;  // last record of headerList, so appending stays linear
};
