// Loading messages for the message-model tests: from bytes through a temporary file, or from a
// fixture file, always through the file data source the document uses.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "datasource/file_data_source.h"
#include "foundation/result_codes.h"
#include "message/message.h"
#include "tests/support/temp_files.h"

namespace quorlen::test {

inline std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(QUORLEN_TEST_DATA) / "message" / name;
}

inline int32_t LoadFile(CKV_Msg& message, const std::filesystem::path& path) {
    CKV_FileDataSource source(WidePath(path).c_str(), 4096);
    return message.LoadMessage(&source);
}

inline int32_t LoadFixture(CKV_Msg& message, const std::string& name) {
    return LoadFile(message, FixturePath(name));
}

inline int32_t LoadBytes(CKV_Msg& message, const std::string& bytes) {
    TempFile file(bytes);
    return LoadFile(message, file.Path());
}

// The stored lines of the header records as (type, name, value) triples, in list order: a
// folded field's lines each under its name, as the per-line queries see them.
struct Record {
    FieldType type;
    std::string name;
    std::string value;
    bool operator==(const Record&) const = default;
};

inline std::vector<Record> Records(const CKV_Msg& message) {
    std::vector<Record> records;
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        for (std::size_t k = 0; k < field->LineCount(); ++k) {
            records.push_back({field->type, field->name.get(), field->ValueAt(k)});
        }
    }
    return records;
}

// The text or HTML body as wide text through the size protocol: a size query, then a call
// with the size it reported.
inline std::u16string BodyWide(CKV_Msg& message, bool html) {
    uint32_t length = 0;
    auto get = [&](uint32_t size, char16_t* out) {
        return html ? message.GetHtmlBodyWide(size, out, &length)
                    : message.GetTextBodyWide(size, out, &length);
    };
    if (get(0, nullptr) != quorlen::kBufferTooShort) {
        return {};
    }
    std::u16string out(length, u'\0');
    if (get(length, out.data()) != 0) {
        return u"<conversion refused>";
    }
    return out.c_str();
}

inline void PrintTo(const Record& r, std::ostream* os) {
    *os << "{" << r.type << ", \"" << r.name << "\", \"" << r.value << "\"}";
}

}  // namespace quorlen::test
