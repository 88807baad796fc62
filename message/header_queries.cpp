// CKV_Msg header queries: by field type, by custom name, and removal.
#include <cstring>
#include <memory>

#include "foundation/result_codes.h"
#include "message/message.h"
#include "platform/crt.h"

namespace {

constexpr uint32_t kQuerySize = CKV_Msg::kQueryBufferSize;

bool MatchesType(const HeaderField* field, FieldType type) {
    return type == kFieldAll || field->type == type;
}

bool MatchesName(const HeaderField* field, const char* name) {
    return field->name != nullptr && platform::StrICmp(field->name.get(), name) == 0;
}

// The record at which the count of records passing `matches` reaches index + 1, or null.
template <typename Predicate>
HeaderField* NthMatch(HeaderField* head, int32_t index, Predicate matches) {
    if (index < 0) {
        return nullptr;
    }
    for (HeaderField* field = head; field != nullptr; field = field->next) {
        if (matches(field) && index-- == 0) {
            return field;
        }
    }
    return nullptr;
}

}  // namespace

int32_t CKV_Msg::CopyBySize(const char* text, char* out, uint32_t size, uint32_t* length) {
    const std::size_t textLength = std::strlen(text);
    if (textLength >= size) {
        *length = static_cast<uint32_t>(textLength + 1);
        return quorlen::kBufferTooShort;
    }
    std::memcpy(out, text, textLength + 1);
    *length = static_cast<uint32_t>(textLength);
    return quorlen::kSuccess;
}

int32_t CKV_Msg::CountFields(FieldType type) {
    int32_t count = 0;
    for (const HeaderField* field = headerList; field != nullptr; field = field->next) {
        count += MatchesType(field, type) ? 1 : 0;
    }
    return count;
}

int32_t CKV_Msg::GetFieldName(FieldType type, char* out, uint32_t* length) {
    if (out == nullptr || length == nullptr) {
        return quorlen::kNullBuffer;
    }
    const char* name = FieldTypeName(type);
    if (name == nullptr) {
        return quorlen::kIndexOutOfRange;
    }
    return CopyBySize(name, out, kQuerySize, length);
}

const char* CKV_Msg::FindFieldValue(FieldType type, int32_t index) {
    const HeaderField* field =
        NthMatch(headerList, index, [type](const HeaderField* f) { return MatchesType(f, type); });
    return field != nullptr ? field->value.get() : nullptr;
}

int32_t CKV_Msg::GetFieldValue(FieldType type, char* out, uint32_t* length, int32_t index) {
    if (out == nullptr || length == nullptr) {
        return quorlen::kNullBuffer;
    }
    const char* value = FindFieldValue(type, index);
    if (value == nullptr) {
        return quorlen::kIndexOutOfRange;
    }
    return CopyBySize(value, out, kQuerySize, length);
}

int32_t CKV_Msg::GetCustomFieldName(int32_t index, char* out, uint32_t* length) {
    if (out == nullptr || length == nullptr) {
        return quorlen::kNullBuffer;
    }
    const HeaderField* field =
        NthMatch(headerList, index, [](const HeaderField* f) { return f->type == kFieldCustom; });
    if (field == nullptr || field->name == nullptr) {
        return quorlen::kIndexOutOfRange;
    }
    return CopyBySize(field->name.get(), out, kQuerySize, length);
}

int32_t CKV_Msg::CountFieldsByName(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    int32_t count = 0;
    for (const HeaderField* field = headerList; field != nullptr; field = field->next) {
        count += MatchesName(field, name) ? 1 : 0;
    }
    return count;
}

const char* CKV_Msg::FindValueByName(const char* name, int32_t index) {
    if (name == nullptr) {
        return nullptr;
    }
    const HeaderField* field =
        NthMatch(headerList, index, [name](const HeaderField* f) { return MatchesName(f, name); });
    return field != nullptr ? field->value.get() : nullptr;
}

int32_t CKV_Msg::JoinValues(FieldType type, const char* name, char* out, std::size_t limit) {
    out[0] = '\0';
    std::size_t total = 0;
    for (const HeaderField* field = headerList; field != nullptr; field = field->next) {
        const bool matches = name != nullptr ? MatchesName(field, name) : field->type == type;
        if (!matches || field->value == nullptr) {
            continue;
        }
        const std::size_t length = std::strlen(field->value.get());
        if (total + length >= limit) {
            return 0;  // `out` keeps the values that fitted
        }
        std::memcpy(out + total, field->value.get(), length + 1);
        total += length;
    }
    return 1;
}

int32_t CKV_Msg::JoinValuesByName(const char* name, char* out) {
    if (out == nullptr || name == nullptr || CountFieldsByName(name) < 1) {
        return 0;
    }
    return JoinValues(kFieldCustom, name, out, kJoinBufferSize);
}

int32_t CKV_Msg::RemoveFields(FieldType type, const char* name) {
    auto qualifies = [type, name](const HeaderField* field) {
        if (type == kFieldAll) {
            return true;
        }
        if (type >= kFieldMessageId && type <= kLastKnownField) {
            return field->type == type;
        }
        if (type == kFieldCustom) {
            // Without a name every custom record goes; with one, every record of that name.
            return name == nullptr ? field->type == kFieldCustom : MatchesName(field, name);
        }
        return false;
    };
    HeaderField** link = &headerList;
    headerTail_ = nullptr;
    while (*link != nullptr) {
        if (qualifies(*link)) {
            std::unique_ptr<HeaderField> removed(*link);
            *link = removed->next;
        } else {
            headerTail_ = *link;
            link = &(*link)->next;
        }
    }
    return 1;
}
