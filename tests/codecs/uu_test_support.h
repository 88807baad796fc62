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

namespace uutest {

// A buffer data source over its own copy of a text, sized exactly to the text.
class TextSource {
  public:
    explicit TextSource(std::string_view text)
        : block_(text.size() + 1, '\0'), source_(block_.data(), static_cast<int32_t>(text.size())) {
        std::copy(text.begin(), text.end(), block_.begin());
    }
    CKV_BufferDataSource* get() { return &source_; }
    CKV_BufferDataSource* operator->() { return &source_; }

  private:
    std::string block_;
    CKV_BufferDataSource source_;
};

// A write-only destination that takes at most `capacity` bytes in all and then writes short, and
// that can refuse to open or to close. It records what it took.
class LimitedDestination : public CKV_DataSource {
  public:
    explicit LimitedDestination(size_t capacity = SIZE_MAX) : capacity_(capacity) {}

    std::string bytes;
    int32_t opens = 0;
    int32_t closes = 0;
    int32_t lastMode = -1;
    bool refuseOpen = false;
    bool refuseClose = false;
    int32_t writeCalls = 0;
    int32_t failingCall = 0;  // this 1-based Write call takes nothing; 0 for none

    std::unique_ptr<CKV_DataSource> Clone() override { return nullptr; }
    int32_t Open(int32_t mode) override {
        if (refuseOpen) {
            return -1;
        }
        ++opens;
        lastMode = mode;
        if (mode != AppendMode) {
            bytes.clear();
        }
        return 0;
    }
    int32_t Close() override {
        ++closes;
        return refuseClose ? -1 : 0;
    }
    int32_t ReadLine(char* buffer, int32_t) override {
        buffer[0] = '\0';
        return 0;
    }
    int32_t WriteLine(const char*) override { return -1; }
    int32_t Read(char*, uint32_t) override { return -1; }
    int32_t Write(const char* buffer, uint32_t count) override {
        if (++writeCalls == failingCall) {
            return 0;
        }
        const size_t room = capacity_ > bytes.size() ? capacity_ - bytes.size() : 0;
        const size_t n = std::min<size_t>(count, room);
        bytes.append(buffer, n);
        return static_cast<int32_t>(n);
    }
    int32_t Seek(int32_t, int32_t) override { return -1; }

  private:
    size_t capacity_;
};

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
