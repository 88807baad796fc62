// Loading messages for the message-model tests: from bytes through a temporary file, or from a
// fixture file, always through the file data source the document uses.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "datasource/file_data_source.h"
#include "message/message.h"

namespace quorlen::test {

inline std::u16string WidePath(const std::filesystem::path& path) {
    const std::string narrow = path.string();
    return std::u16string(narrow.begin(), narrow.end());
}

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

// A temporary file holding the given bytes, removed when it goes.
class MessageFile {
  public:
    explicit MessageFile(const std::string& bytes) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorlen-msg-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            path_ = pattern;
            std::ofstream(path_, std::ios::binary) << bytes;
        }
    }
    MessageFile(const MessageFile&) = delete;
    MessageFile& operator=(const MessageFile&) = delete;
    ~MessageFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline int32_t LoadBytes(CKV_Msg& message, const std::string& bytes) {
    MessageFile file(bytes);
    return LoadFile(message, file.path());
}

// The records of the header list as (type, name, value) triples, in list order.
struct Record {
    FieldType type;
    std::string name;
    std::string value;
    bool operator==(const Record&) const = default;
};

inline std::vector<Record> Records(const CKV_Msg& message) {
    std::vector<Record> records;
    for (const HeaderField* field = message.headerList; field != nullptr; field = field->next) {
        records.push_back({field->type, field->name.get(), field->value.get()});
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
    if (get(0, nullptr) != 35) {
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
