// CKV_Msg: construction, destruction, the header record list and the code pages of its texts.
#include "message/message.h"

#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "codecs/mime_encode.h"
#include "codecs/uu_encode.h"
#include "message/charset_name.h"
#include "platform/locale.h"

namespace {

constexpr std::array<const char*, kFieldCustom + 1> kFieldNames = {
    "All Fields ",   "Message-ID:",   "To:",           "Cc:",       "Bcc:",      "From:",
    "Subject:",      "Received:",     "In-Reply-To:",  "Keywords:", "Comments:", "Date:",
    "Reply-To:",     "References:",   "Newsgroups:",   "Xref:",     "X-Mailer:", "X-Newsreader:",
    "MIME-Version:", "Thread-Topic:", "Content-Type:", "Custom",
};

const CharsetInfo* RowOrDefault(const char* name, const CharsetInfo* fallback) {
    if (name[0] != '\0') {
        return LookupCharset(name);
    }
    return fallback != nullptr ? fallback : LookupCharset(nullptr);
}

}  // namespace

std::unique_ptr<HeaderField> HeaderField::Make(std::string_view value, std::string_view name,
                                               bool nameFromTable, bool addSpace) {
    // The record, then the value and (unless it is the table's) the name, each terminated.
    const std::size_t valueBytes = value.size() + 1;
    const std::size_t nameBytes = nameFromTable ? 0 : name.size() + (addSpace ? 2 : 1);
    void* block = ::operator new(sizeof(HeaderField) + valueBytes + nameBytes);
    std::unique_ptr<HeaderField> record(new (block) HeaderField);
    char* text = reinterpret_cast<char*>(record.get() + 1);
    value.copy(text, value.size());
    text[value.size()] = '\0';
    record->value.Refer(text);
    if (nameFromTable) {
        record->name.Refer(name.data());
        return record;
    }
    char* ownName = text + valueBytes;
    name.copy(ownName, name.size());
    std::size_t end = name.size();
    if (addSpace) {
        ownName[end++] = ' ';
    }
    ownName[end] = '\0';
    record->name.Refer(ownName);
    return record;
}

const char* FieldTypeName(FieldType type) {
    if (type < kFieldAll || type > kFieldCustom) {
        return nullptr;
    }
    return kFieldNames[static_cast<std::size_t>(type)];
}

CKV_Msg::CKV_Msg() {
    codecs[0] = std::make_unique<CKV_UUEncode>();
    codecs[0]->ownerMessage = this;
    codecs[1] = std::make_unique<CKV_MimeEncode>();
    codecs[1]->ownerMessage = this;

    textBody = std::make_unique<char[]>(static_cast<std::size_t>(maxBodyLength));
    textBody[0] = '\0';

    CopyCharsetName(charsetName, LocaleCodePageName(platform::GetUserDefaultLCID()));
    charsetInfo = LookupCharset(charsetName);
}

CKV_Msg::~CKV_Msg() {
    FreeHeaderList();
}

void CKV_Msg::FreeHeaderList() {
    // One record at a time: a long list must not unwind recursively.
    while (headerList != nullptr) {
        std::unique_ptr<HeaderField> record(headerList);
        headerList = record->next;
    }
    headerTail_ = nullptr;
}

void CKV_Msg::AppendRecord(std::unique_ptr<HeaderField> record) {
    if (headerList == nullptr) {
        headerList = record.release();
        headerTail_ = headerList;
        return;
    }
    if (headerTail_ == nullptr) {
        headerTail_ = headerList;
    }
    while (headerTail_->next != nullptr) {
        headerTail_ = headerTail_->next;
    }
    headerTail_->next = record.release();
    headerTail_ = headerTail_->next;
}

int32_t CKV_Msg::AddField(const char* value, const char* name, FieldType type) {
    if (value == nullptr || (type == kFieldCustom && name == nullptr)) {
        return 0;
    }
    const char* tableName = FieldTypeName(type);
    if (tableName == nullptr) {
        return 0;  // no name to give the record
    }
    try {
        std::unique_ptr<HeaderField> record;
        if (type == kFieldCustom) {
            const std::string_view given(name);
            record = HeaderField::Make(value, given, false, !given.empty() && given.back() != ' ');
        } else {
            record = HeaderField::Make(value, tableName, true, false);
        }
        record->type = type;
        AppendRecord(std::move(record));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int32_t CKV_Msg::JoinContentType(char* out) {
    constexpr std::size_t kLimit = 259;
    if (out == nullptr || CountFields(kFieldContentType) == 0) {
        return 0;
    }
    return JoinValues(kFieldContentType, nullptr, out, kLimit);
}

uint32_t CKV_Msg::HeaderCodePage() const {
    return static_cast<uint32_t>(RowOrDefault(headerCharsetName, charsetInfo)->codePage);
}

uint32_t CKV_Msg::TextBodyCodePage() const {
    return static_cast<uint32_t>(RowOrDefault(textCharsetName, charsetInfo)->codePage);
}

uint32_t CKV_Msg::HtmlBodyCodePage() const {
    return static_cast<uint32_t>(RowOrDefault(htmlCharsetName, charsetInfo)->codePage);
}
