// The byte-and-line stream every parser reads and every encoder writes. Failure is -1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

inline constexpr int32_t ReadMode = 0;
inline constexpr int32_t WriteMode = 1;
inline constexpr int32_t AppendMode = 2;

inline constexpr int32_t SeekFromStart = 0;
inline constexpr int32_t SeekFromCurrent = 1;
inline constexpr int32_t SeekFromEnd = 2;

class CKV_DataSource {
  public:
    // The bytes Find reads at a time; a pattern is at most this long.
    static constexpr int32_t kFindWindow = 4095;

    CKV_DataSource() = default;
    CKV_DataSource(const CKV_DataSource&) = delete;
    CKV_DataSource& operator=(const CKV_DataSource&) = delete;
    virtual ~CKV_DataSource() = default;

    // A closed source of the same class over the same data, with a position of its own; null if
    // memory runs out.
    virtual std::unique_ptr<CKV_DataSource> Clone() = 0;
    virtual int32_t Open(int32_t mode) = 0;
    virtual int32_t Close() = 0;
    // The length of the text placed in `buffer` (a whole line keeps its line end); 0 at the end.
    virtual int32_t ReadLine(char* buffer, int32_t size) = 0;
    // The number of bytes of the text written; a line end is added when the text lacks one.
    virtual int32_t WriteLine(const char* text) = 0;
    virtual int32_t Read(char* buffer, uint32_t count) = 0;
    // The bytes Read would give, read where they lie instead of copied: a view valid until the
    // source is next read, written, moved or closed; empty at the end, and shorter than `count`
    // where the source holds its bytes a window at a time. Nothing for a source that holds no
    // such bytes, which is then read with Read.
    virtual std::optional<std::string_view> ReadInPlace(uint32_t /*count*/) { return std::nullopt; }
    virtual int32_t Write(const char* buffer, uint32_t count) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    // Position of the first match of `pattern` at or after `start`, searched in windows of 4095
    // bytes; a nonzero `limit` bounds how far after `start` the match may begin. -1 if none.
    virtual int32_t Find(const char* pattern, int32_t start, int32_t caseSensitive, uint32_t limit);
    // A hint after the stream's operations: the bytes that the coming writes are sure to take
    // whole without handing anything on, so that a run of small writes within it ends exactly
    // as one write of them all would; 0 when unknown.
    virtual uint32_t SureWriteRoom() const { return 0; }
    // True for a source whose CR LF line ends were each an LF in the file it was made from, so
    // that a reader can give the file's own line ends back.
    virtual bool WidenedFromBareLf() const { return false; }
};
