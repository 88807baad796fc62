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

std::unique_ptr<char[]> CopyText(std::string_view text, bool addSpace) {
    auto copy = std::make_unique<char[]>(text.size() + (addSpace ? 2 : 1));
    text.copy(copy.get(), text.size());
    std::size_t end = text.size();
    if (addSpace) {
        copy[end++] = ' ';
    }
    copy[end] = '\0';
    return copy;
}

const CharsetInfo* RowOrDefault(const char* name, const CharsetInfo* fallback) {
    if (name[0] != '\0') {
        return LookupCharset(name);
    }
    return fallback != nullptr ? fallback : LookupCharset(nullptr);
}

}  // namespace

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
        auto record = std::make_unique<HeaderField>();
        if (type == kFieldCustom) {
            const std::string_view given(name);
            record->name = CopyText(given, !given.empty() && given.back() != ' ');
        } else {
            record->name = CopyText(tableName, false);
        }
        record->value = CopyText(value, false);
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
