/*
 * Collects small writes in one memory block and passes them to a file handle at an explicitly
 * tracked offset. Write copies into the block and drains it through Flush and WriteThrough when
 * the next piece does not fit; large pieces skip the block. The first failed or short write sets a
 * flag that makes later writes fail. Seek, Close and Finish drain the block first, so bytes land
 * at the offset that was current when they were written.
 */
#include "datasource/buffered_destination.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

BufferedDestination::BufferedDestination(platform::FileHandle handle)
    : handle_(handle), block_(new (std::nothrow) char[kBlockSize]) {}

BufferedDestination::~BufferedDestination() {
    Finish();
}

std::unique_ptr<CKV_DataSource> BufferedDestination::Clone() {
    return nullptr;
}

bool BufferedDestination::WriteThrough(const char* bytes, uint32_t count) {
    if (failed_) {
        return false;
    }
    // Cleared first so that an errno left by an earlier call is not reported as this write's
    // error.
    errno = 0;
    const int32_t written = platform::WriteFileAt(handle_, position_, bytes, count);
    if (written > 0) {
        written_ += written;
        position_ += written;
    }
    if (written < 0 || static_cast<uint32_t>(written) != count) {
        failed_ = true;
        // A write cut short sets no error of its own: the file could not grow.
        error_ = errno != 0 ? errno : EFBIG;
    }
    return !failed_;
}

bool BufferedDestination::Flush() {
    const auto count = static_cast<uint32_t>(held_);
    // Emptied before the write is tried, so a block that fails is dropped and the destructor does
    // not send it again.
    held_ = 0;
    return count == 0 ? !failed_ : WriteThrough(block_.get(), count);
}

int32_t BufferedDestination::Open(int32_t mode) {
    if (mode != WriteMode && mode != AppendMode) {
        return -1;
    }
    return handle_ == platform::kInvalidFileHandle ? -1 : 0;
}

int32_t BufferedDestination::Close() {
    return Flush() ? 0 : -1;
}

// The handle is closed even when the flush failed. A second call, such as the destructor's, finds
// no handle and nothing held, and just repeats the outcome kept in failed_.
bool BufferedDestination::Finish() {
    const bool flushed = Flush();
    if (handle_ == platform::kInvalidFileHandle) {
        return flushed;
    }
    const bool closed = platform::CloseFileReporting(handle_, error_);
    handle_ = platform::kInvalidFileHandle;
    failed_ = failed_ || !closed;
    return flushed && closed;
}

int32_t BufferedDestination::Write(const char* buffer, uint32_t count) {
    if (buffer == nullptr || failed_) {
        return -1;
    }
    // With 65000 bytes held, 536 are free: a write of 1000 first flushes the 65000, then starts
    // the block anew. Flushing before a large direct write also keeps the bytes in order.
    if (count > kBlockSize - held_ && !Flush()) {
        return -1;
    }
    // A block as large as the store, or no store at all: straight to the file.
    if (count >= kBlockSize || !block_) {
        const int64_t before = written_;
        WriteThrough(buffer, count);
        // A write cut short returns the part that reached the file; -1 means none of it did.
        return failed_ && written_ == before ? -1 : static_cast<int32_t>(written_ - before);
    }
    std::memcpy(block_.get() + held_, buffer, count);
    held_ += count;
    return static_cast<int32_t>(count);
}

uint32_t BufferedDestination::SureWriteRoom() const {
    if (failed_ || !block_) {
        return 0;
    }
    return static_cast<uint32_t>(kBlockSize - held_);
}

int32_t BufferedDestination::Seek(int32_t offset, int32_t origin) {
    if (!Flush()) {
        return -1;
    }
    // The writes go to the position kept here, which the handle's own does not follow.
    int64_t base = 0;
    switch (origin) {
        case SeekFromStart:
            break;
        case SeekFromCurrent:
            base = position_;
            break;
        case SeekFromEnd:
            base = platform::FileSize(handle_);
            break;
        default:
            return -1;
    }
    const int64_t target = base + offset;
    // The result must fit an int32_t, so a target beyond 2147483647 is refused and position_ stays
    // as it was.
    if (base < 0 || target < 0 || target > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    position_ = target;
    return static_cast<int32_t>(target);
}
