// A data source over a file, with a read-ahead buffer for line reading.
#pragma once

#include <cstdint>
#include <memory>

#include "datasource/data_source.h"
#include "datasource/file.h"

class CKV_FileDataSource : public CKV_DataSource {
public:
    static constexpr int32_t kFileNameSize = 260;

    CKV_File file;
    std::unique_ptr<char[]> readBuffer;
    int32_t readBufferSize = 0;
    int32_t readCount = 0;
    char16_t fileName[kFileNameSize] = {};

    CKV_FileDataSource(const char16_t* fileName, int32_t readBufferSize);
    ~CKV_FileDataSource() override;

    std::unique_ptr<CKV_DataSource> Clone() override;
    int32_t Open(int32_t mode) override;
    int32_t Close() override;
    int32_t ReadLine(char* buffer, int32_t size) override;
    int32_t WriteLine(const char* text) override;
    int32_t Read(char* buffer, uint32_t count) override;
    int32_t Write(const char* buffer, uint32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
};
