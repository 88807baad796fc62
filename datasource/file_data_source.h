// A data source over a file, with a read-ahead buffer for line reading.
//
// The read-ahead holds at most readBufferSize - 1 bytes, the next bytes of the stream; a NUL byte
// among them ends the text that ReadLine sees. They are kept from a read index on (readBuffer +
// readStart_) instead of being moved to the front after every line.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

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

    // The smallest read-ahead: room for a byte and its CR LF.
    static constexpr int32_t kMinReadBufferSize = 4;

    // A name of kFileNameSize units or more is not stored (Open then answers -1) rather than
    // cut to another file's name. A smaller read-ahead is raised to kMinReadBufferSize.
    CKV_FileDataSource(const char16_t* fileName, int32_t readBufferSize);
    // A source over the bytes of the file as they were read once (`image`), which `fileName`
    // only names: every answer is the one the file gave, and its clones read the same bytes.
    CKV_FileDataSource(const char16_t* fileName, int32_t readBufferSize,
                       std::shared_ptr<const FileImage> image);
    ~CKV_FileDataSource() override;

    std::unique_ptr<CKV_DataSource> Clone() override;
    int32_t Open(int32_t mode) override;
    int32_t Close() override;
    int32_t ReadLine(char* buffer, int32_t size) override;
    int32_t WriteLine(const char* text) override;
    int32_t Read(char* buffer, uint32_t count) override;
    std::optional<std::string_view> ReadInPlace(uint32_t count) override;
    int32_t Write(const char* buffer, uint32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    // Over the bytes read once the search runs in place, with the answer and the position after
    // it of the search by windows.
    int32_t Find(const char* pattern, int32_t start, int32_t caseSensitive,
                 uint32_t limit) override;
    bool WidenedFromBareLf() const override { return widenedFromBareLf_; }
    // Marks the bytes as a copy of a file whose line ends were bare LFs, each now CR LF.
    void MarkWidenedFromBareLf() { widenedFromBareLf_ = true; }

  private:
    // The bytes a search over an image read where needed reads at a time.
    static constexpr size_t kFindBlockSize = 256 * 1024;
    static constexpr size_t kFirstFindBlockSize = 16 * 1024;

    // The first match at or after `from` in the image's bytes, for Find; `sawNul` is set when a
    // NUL byte lies before the match's end (or before the end searched, without one).
    size_t FindHeld(std::string_view wanted, size_t from, bool caseSensitive, bool& sawNul) const;
    // The same over an image read where needed, a block at a time, up to where a `limit` lets
    // the answer lie.
    size_t FindByBlocks(std::string_view wanted, size_t from, bool caseSensitive, uint32_t limit,
                        bool& sawNul);
    void DropReadAhead();
    // Answers as Find and leaves the stream where the search by windows would, given the first
    // match at or after `start` (npos for none) in bytes that hold no NUL byte up to its end.
    int32_t FinishWindowedFind(size_t match, size_t patternLength, int32_t start, uint32_t limit);
    void Refill();
    // Offset from the read index of the CR of the first CR LF in the text, or -1.
    int32_t FindLineEnd();
    void Consume(int32_t count);

    int32_t readStart_ = 0;    // index of the first buffered byte in readBuffer
    int32_t textLength_ = 0;   // buffered bytes before the first NUL byte
    int32_t crlfScanned_ = 0;  // leading text bytes known to start no CR LF
    std::size_t storeSize_ = 0;
    bool widenedFromBareLf_ = false;
    std::unique_ptr<char[]> findBlock_;  // made at the first search by blocks
};
