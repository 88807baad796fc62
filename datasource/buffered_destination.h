// The destination of one extracted attachment: a file created for it alone, whose writes are
// collected and handed to the system in large blocks, since the decoders write a few bytes at a
// time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "datasource/write_only_destination.h"
#include "platform/file_api.h"

class BufferedDestination : public WriteOnlyDestination {
  public:
    static constexpr size_t kBlockSize = 64 * 1024;

    // Takes over `handle`, a file just created for writing; it is closed by Finish or with the
    // object.
    explicit BufferedDestination(platform::FileHandle handle);
    ~BufferedDestination() override;

    // No second source may write the same file.
    std::unique_ptr<CKV_DataSource> Clone() override;
    // Write and append both go on from the end of what was written; reading is refused.
    int32_t Open(int32_t mode) override;
    // Hands over what is held; -1 when that, or an earlier write, failed. The file stays open.
    int32_t Close() override;
    int32_t Write(const char* buffer, uint32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    // What still fits in the block: writes within it are only copied.
    uint32_t SureWriteRoom() const override;

    // Hands over what is held and closes the file; true when every byte reached it.
    bool Finish();
    // True once a block did not reach the file: every later write then fails as well, and
    // whatever the decoder answered, the attachment was not written whole.
    bool Failed() const { return failed_; }
    // The system's error number of the first failure, 0 while none.
    int Error() const { return error_; }
    // Bytes that reached the file.
    int64_t Written() const { return written_; }

  private:
    bool Flush();
    // Writes straight to the file, remembering a failure.
    bool WriteThrough(const char* bytes, uint32_t count);

    platform::FileHandle handle_;
    std::unique_ptr<char[]> block_;
    size_t held_ = 0;  // bytes of block_ not yet handed to the file
    int64_t written_ = 0;
    // Where the next block goes: the file is new, so it starts at 0, and only this object
    // moves it.
    int64_t position_ = 0;
    bool failed_ = false;
    int error_ = 0;
};
