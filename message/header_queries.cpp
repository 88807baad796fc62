// CKV_Msg header queries: by field type, by custom name, and removal.
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"
#include "message/message.h"

namespace {

// Answers questions about a message's header records by walking the linked list that starts at
// headerList, and removes records from it. Lookups by type or name hand their own test to
// NthMatch, and the copying getters pass the text found to CopyBySize. The joins put matching
// values one after another into the caller's buffer. RemoveFields alone changes the list here, and
// resets headerTail_ as it goes. Pointers answered by the lookups belong to the records, so they
// must not be used once a record is removed.
constexpr uint32_t kQuerySize = CKV_Msg::kQueryBufferSize;

bool MatchesType(const HeaderField* field, FieldType type) {
    return type == kFieldAll || field->type == type;
}

// The same answer as StrICmp(a, b) == 0 (ASCII letters folded), without the ordering work: the
// name queries run it against every record of the list.
bool SameNameIgnoringCase(const char* a, const char* b) {
    // A shorter name ends the loop at its terminator, which differs from the other name's next
    // character, so neither text is read past its end.
    for (; quorlen::AsciiLower(*a) == quorlen::AsciiLower(*b); ++a, ++b) {
        if (*a == '\0') {
            return true;
        }
    }
    return false;
}

// `name` must not be null; the callers check it or choose another test first.
bool MatchesName(const HeaderField* field, const char* name) {
    return field->name != nullptr && SameNameIgnoringCase(field->name.get(), name);
}

// A stored line: a record and the line of it, from 0 its first.
struct LinePlace {
    HeaderField* field = nullptr;
    std::size_t line = 0;
};

// The line at which the count of lines of records passing `matches` reaches index + 1, or
// none. Every line of a record shares its name and type, so a record is passed or skipped
// whole.
template <typename Predicate>
LinePlace NthMatch(HeaderField* head, int32_t index, Predicate matches) {
    if (index < 0) {
        return {};
    }
    auto left = static_cast<std::size_t>(index);
    for (HeaderField* field = head; field != nullptr; field = field->next) {
        if (!matches(field)) {
            continue;
        }
        const std::size_t lines = field->LineCount();
        if (left < lines) {
            return {field, left};
        }
        left -= lines;
    }
    return {};
}

// The values of every line of `first` and of every later record of the type (or, with a
// name, of that name), joined into `out`; 0 when they do not fit in `limit` bytes with the
// terminator.
int32_t JoinMatching(const HeaderField* first, FieldType type, const char* name, char* out,
                     std::size_t limit) {
    out[0] = '\0';
    std::size_t total = 0;
    for (const HeaderField* field = first; field != nullptr; field = field->next) {
        const bool matches = name != nullptr ? MatchesName(field, name) : field->type == type;
        if (!matches) {
            continue;
        }
        for (std::size_t k = 0; k < field->LineCount(); ++k) {
            const char* value = field->ValueAt(k);
            if (value == nullptr) {
                continue;
            }
            const std::size_t length = std::strlen(value);
            if (total + length >= limit) {
                return 0;  // `out` keeps the values that fitted
            }
            std::memcpy(out + total, value, length + 1);
            total += length;
        }
    }
    return 1;
}

}  // namespace

// On success `length` is the text's length without the terminator; when too short it is the size
// needed with it, and `out` is untouched. With size 10, 9 characters give 9 and 10 characters give
// 11.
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
        count += MatchesType(field, type) ? static_cast<int32_t>(field->LineCount()) : 0;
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
    // No size comes from the caller, so `out` must have room for kQuerySize bytes.
    return CopyBySize(name, out, kQuerySize, length);
}

const HeaderField* CKV_Msg::FindField(FieldType type, int32_t index) const {
    const LinePlace place =
        NthMatch(headerList, index, [type](const HeaderField* f) { return MatchesType(f, type); });
    return place.field != nullptr ? &place.field->LineRecord(place.line) : nullptr;
}

const char* CKV_Msg::FindFieldValue(FieldType type, int32_t index) {
    const LinePlace place =
        NthMatch(headerList, index, [type](const HeaderField* f) { return MatchesType(f, type); });
    return place.field != nullptr ? place.field->ValueAt(place.line) : nullptr;
}

int32_t CKV_Msg::GetFieldValue(FieldType type, char* out, uint32_t* length, int32_t index) {
    if (out == nullptr || length == nullptr) {
        return quorlen::kNullBuffer;
    }
    const char* value = FindFieldValue(type, index);
    // Covers both a missing record and a record that has no value.
    if (value == nullptr) {
        return quorlen::kIndexOutOfRange;
    }
    return CopyBySize(value, out, kQuerySize, length);
}

int32_t CKV_Msg::GetCustomFieldName(int32_t index, char* out, uint32_t* length) {
    if (out == nullptr || length == nullptr) {
        return quorlen::kNullBuffer;
    }
    const HeaderField* field = NthMatch(headerList, index, [](const HeaderField* f) {
                                   return f->type == kFieldCustom;
                               }).field;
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
        count += MatchesName(field, name) ? static_cast<int32_t>(field->LineCount()) : 0;
    }
    return count;
}

const char* CKV_Msg::FindValueByName(const char* name, int32_t index) {
    if (name == nullptr) {
        return nullptr;
    }
    const LinePlace place =
        NthMatch(headerList, index, [name](const HeaderField* f) { return MatchesName(f, name); });
    return place.field != nullptr ? place.field->ValueAt(place.line) : nullptr;
}

std::vector<const HeaderField*> CKV_Msg::RecordsNamed(const char* name) const {
    std::vector<const HeaderField*> records;
    for (const HeaderField* field = headerList; field != nullptr; field = field->next) {
        if (name != nullptr && MatchesName(field, name)) {
            records.push_back(field);
        }
    }
    return records;
}

// Without a match this answers 1 and an empty text, whereas JoinValuesByName answers 0 and writes
// nothing.
int32_t CKV_Msg::JoinValues(FieldType type, const char* name, char* out, std::size_t limit) {
    return JoinMatching(headerList, type, name, out, limit);
}

int32_t CKV_Msg::JoinValuesByName(const char* name, char* out) {
    if (out == nullptr || name == nullptr) {
        return 0;
    }
    // The join starts at the first record of the name; without one, `out` is left alone.
    const HeaderField* first = NthMatch(headerList, 0, [name](const HeaderField* f) {
                                   return MatchesName(f, name);
                               }).field;
    if (first == nullptr) {
        return 0;
    }
    return JoinMatching(first, kFieldCustom, name, out, kJoinBufferSize);
}

int32_t CKV_Msg::RemoveFields(FieldType type, const char* name) {
    // The name matters for kFieldCustom only; a type outside the known ones removes nothing.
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
    // `link` is the pointer that leads to the current record, first headerList and then a `next`
    // member, so removing the head needs no case of its own.
    HeaderField** link = &headerList;
    // Ends up at the last record kept, or null when none is left.
    headerTail_ = nullptr;
    while (*link != nullptr) {
        if (qualifies(*link)) {
            // The record is deleted at the end of this block, after its `next` has been read;
            // `link` stays put so that the successor is tested too.
            std::unique_ptr<HeaderField> removed(*link);
            *link = removed->next;
        } else {
            headerTail_ = *link;
            link = &(*link)->next;
        }
    }
    return 1;
}

bool CKV_Msg::HoldsHeaderFields() const {
    for (const HeaderField* field = headerList; field != nullptr; field = field->next) {
        if (field->type != kFieldCustom || (field->name != nullptr && field->name[0] != '\0')) {
            return true;
        }
    }
    return false;
}
