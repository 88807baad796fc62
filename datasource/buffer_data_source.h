// A data source over a fixed block of memory: writes past the capacity are cut, never grown.
#pragma once

#include <cstdint>
#include <memory>

#include "datasource/data_source.h"

class CKV_BufferDataSource : public CKV_DataSource {
  public:
    char* data = nullptr;  // capacity + 1 bytes
    int32_t capacity = 0;
    int32_t end = 0;
    int32_t position = 0;
    int32_t ownsData = 0;

    // Over the caller's block of at least length + 1 bytes, or, with a null block, over a block
    // of its own. A negative length counts as 0.
    CKV_BufferDataSource(char* block, int32_t length);
    ~CKV_BufferDataSource() override;

    std::unique_ptr<CKV_DataSource> Clone() override;
    int32_t Open(int32_t mode) override;
    int32_t Close() override;
    int32_t ReadLine(char* buffer, int32_t size) override;
    int32_t WriteLine(const char* text) override;
    // Places a terminator after the bytes read: the buffer holds count + 1 bytes.
    int32_t Read(char* buffer, uint32_t count) override;
    std::optional<std::string_view> ReadInPlace(uint32_t count) override;
    int32_t Write(const char* buffer, uint32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    bool WidenedFromBareLf() const override { return widenedFromBareLf_; }
    // Marks the block as a copy of a file whose line ends were bare LFs, each now CR LF.
    void MarkWidenedFromBareLf() { widenedFromBareLf_ = true; }

  private:
    std::unique_ptr<char[]> ownedBlock_;
    // Stands in for the block when memory for an own one runs out: a source of capacity 0.
    char emptyBlock_ = '\0';
    bool widenedFromBareLf_ = false;
};
