// Data sources that tests, fuzz targets and benchmarks read from and write into.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "datasource/buffer_data_source.h"
#include "datasource/data_source.h"

namespace quorlen::test {

// Takes every byte and only counts it, so that extraction of any size costs no memory.
class CountingSink : public CKV_DataSource {
  public:
    uint64_t written = 0;

    std::unique_ptr<CKV_DataSource> Clone() override { return std::make_unique<CountingSink>(); }
    int32_t Open(int32_t) override { return 0; }
    int32_t Close() override { return 0; }
    int32_t ReadLine(char* buffer, int32_t size) override {
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    int32_t WriteLine(const char* text) override {
        if (text == nullptr) {
            return -1;
        }
        const auto n = static_cast<int32_t>(std::strlen(text));
        written += static_cast<uint64_t>(n);
        return n;
    }
    int32_t Read(char*, uint32_t) override { return 0; }
    int32_t Write(const char* buffer, uint32_t count) override {
        if (buffer == nullptr) {
            return -1;
        }
        written += count;
        return static_cast<int32_t>(count);
    }
    int32_t Seek(int32_t, int32_t) override { return 0; }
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

// A buffer data source with a block of its own holding the bytes, for a caller that keeps it
// (a memory source reads up to a NUL byte).
inline std::unique_ptr<CKV_BufferDataSource> OwnedTextSource(std::string_view bytes) {
    auto source =
        std::make_unique<CKV_BufferDataSource>(nullptr, static_cast<int32_t>(bytes.size()));
    source->Open(WriteMode);
    source->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    source->Close();
    return source;
}

}  // namespace quorlen::test
