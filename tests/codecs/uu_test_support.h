// Sources and destinations for driving the uuencode codec in tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "datasource/buffer_data_source.h"
#include "datasource/data_source.h"
#include "datasource/file_data_source.h"
#include "tests/support/data_sources.h"
#include "tests/support/temp_files.h"

namespace uutest {

using quorlen::test::LimitedDestination;
using quorlen::test::ReadWholeFile;
using quorlen::test::TextSource;
using quorlen::test::WidePath;

// A source that never opens.
class UnopenableSource : public LimitedDestination {
  public:
    UnopenableSource() { refuseOpen = true; }
    std::unique_ptr<CKV_DataSource> Clone() override {
        return std::make_unique<UnopenableSource>();
    }
};

// A temporary file holding the given bytes, removed with the object; the codec reads it through
// a file data source with the viewer's 4096-byte read-ahead.
class TempFileSource {
  public:
    TempFileSource(std::string_view name, std::string_view bytes)
        : file_(bytes, name),
          source_(std::make_unique<CKV_FileDataSource>(file_.WidePath().c_str(), 4096)) {}
    CKV_FileDataSource* get() { return source_.get(); }
    CKV_FileDataSource* operator->() { return source_.get(); }
    std::string path() const { return file_.Path().string(); }

  private:
    quorlen::test::TempFile file_;
    std::unique_ptr<CKV_FileDataSource> source_;
};

inline std::string Message(std::string_view body) {
    return "From: a@example.com\r\nSubject: files\r\n\r\n" + std::string(body);
}

}  // namespace uutest
