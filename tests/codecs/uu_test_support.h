// Sources and destinations for driving the uuencode codec in tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>

#include "datasource/buffer_data_source.h"
#include "datasource/data_source.h"
#include "datasource/file_data_source.h"
#include "tests/support/data_sources.h"

namespace uutest {

using support::TextSource;

using support::LimitedDestination;

// A source that never opens.
class UnopenableSource : public LimitedDestination {
  public:
    UnopenableSource() { refuseOpen = true; }
    std::unique_ptr<CKV_DataSource> Clone() override {
        return std::make_unique<UnopenableSource>();
    }
};

inline std::u16string WidePath(const std::string& path) {
    return {path.begin(), path.end()};
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file in the test's temporary folder holding the given bytes, removed at the end; the codec
// reads it through a file data source with the viewer's 4096-byte read-ahead.
class TempFile {
  public:
    TempFile(const std::string& name, std::string_view bytes)
        : path_(::testing::TempDir() + "uu_" + name) {
        std::ofstream(path_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        source_ = std::make_unique<CKV_FileDataSource>(WidePath(path_).c_str(), 4096);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    CKV_FileDataSource* get() { return source_.get(); }
    CKV_FileDataSource* operator->() { return source_.get(); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::unique_ptr<CKV_FileDataSource> source_;
};

inline std::string Message(std::string_view body) {
    return "From: a@example.com\r\nSubject: files\r\n\r\n" + std::string(body);
}

}  // namespace uutest
