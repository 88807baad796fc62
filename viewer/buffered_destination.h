// The destination of one extracted attachment: a file whose writes are collected and handed to
// the system in large blocks, since the decoders write a few bytes at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "datasource/data_source.h"
#include "datasource/file_data_source.h"

class BufferedDestination : public CKV_DataSource {
  public:
    static constexpr size_t kBlockSize = 64 * 1024;

    explicit BufferedDestination(const char16_t* path);
    ~BufferedDestination() override;

    std::unique_ptr<CKV_DataSource> Clone() override;
    int32_t Open(int32_t mode) override;
    // Hands over what is held first; -1 when that, or closing the file, fails.
    int32_t Close() override;
    int32_t ReadLine(char* buffer, int32_t size) override;
    int32_t WriteLine(const char* text) override;
    int32_t Read(char* buffer, uint32_t count) override;
    int32_t Write(const char* buffer, uint32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    // What still fits in the block: writes within it are only copied.
    uint32_t SureWriteRoom() const override;

    // True once a block did not reach the file: every later write then fails as well, and
    // whatever the decoder answered, the attachment was not written whole.
    bool Failed() const { return failed_; }

  private:
    bool Flush();

    std::u16string path_;
    CKV_FileDataSource file_;
    std::unique_ptr<char[]> block_;
    size_t held_ = 0;  // bytes of block_ not yet handed to the file
    bool failed_ = false;
};
