/*
 * Gathers small writes in one memory block and passes them to the file when the next write would
 * not fit. Open, Close, Seek, the reads and WriteLine call Flush first, so the file sees the bytes
 * in the order they were given. A failed block write sets a flag that refuses further writes until
 * Open clears it.
 */
#include "viewer/buffered_destination.h"

#include <cstring>
#include <new>
#include <string_view>

namespace {

// The file's own read-ahead; reading back is rare here.
constexpr int32_t kReadAhead = 4096;

}  // namespace

BufferedDestination::BufferedDestination(const char16_t* path)
    : path_(path != nullptr ? path : u""),
      file_(path, kReadAhead),
      block_(new (std::nothrow) char[kBlockSize]) {}

BufferedDestination::~BufferedDestination() {
    Flush();
}

std::unique_ptr<CKV_DataSource> BufferedDestination::Clone() {
    std::unique_ptr<BufferedDestination> clone(new (std::nothrow)
                                                   BufferedDestination(path_.c_str()));
    return clone;
}

bool BufferedDestination::Flush() {
    // After a failure the held bytes are dropped, so a later call cannot hand over the same block
    // twice.
    if (held_ == 0 || failed_) {
        held_ = 0;
        return !failed_;
    }
    const auto count = static_cast<uint32_t>(held_);
    const int32_t written = file_.Write(block_.get(), count);
    held_ = 0;
    if (written < 0 || static_cast<uint32_t>(written) != count) {
        failed_ = true;
    }
    return !failed_;
}

int32_t BufferedDestination::Open(int32_t mode) {
    Flush();
    failed_ = false;
    return file_.Open(mode);
}

int32_t BufferedDestination::Close() {
    const bool flushed = Flush();
    const int32_t closed = file_.Close();
    return flushed && closed == 0 ? 0 : -1;
}

int32_t BufferedDestination::Write(const char* buffer, uint32_t count) {
    if (buffer == nullptr || failed_) {
        return -1;
    }
    // With 65000 bytes held, 536 are free: a write of 1000 flushes first and then starts the block
    // anew. An exact fit is only copied. Whenever the direct path below is taken, held_ is 0, so
    // large writes cannot overtake earlier small ones.
    if (count > kBlockSize - held_ && !Flush()) {
        return -1;
    }
    // A block as large as the store, or no store at all: straight to the file.
    if (count >= kBlockSize || !block_) {
        const int32_t written = file_.Write(buffer, count);
        if (written < 0 || static_cast<uint32_t>(written) != count) {
            failed_ = true;
        }
        return written;
    }
    std::memcpy(block_.get() + held_, buffer, count);
    held_ += count;
    return static_cast<int32_t>(count);
}

// Without a block there is no room to promise, since each write then goes to the file and may
// fail.
uint32_t BufferedDestination::SureWriteRoom() const {
    if (failed_ || !block_) {
        return 0;
    }
    return static_cast<uint32_t>(kBlockSize - held_);
}

int32_t BufferedDestination::WriteLine(const char* text) {
    if (text == nullptr || !Flush()) {
        return -1;
    }
    return file_.WriteLine(text);
}

int32_t BufferedDestination::ReadLine(char* buffer, int32_t size) {
    Flush();
    return file_.ReadLine(buffer, size);
}

int32_t BufferedDestination::Read(char* buffer, uint32_t count) {
    Flush();
    return file_.Read(buffer, count);
}

int32_t BufferedDestination::Seek(int32_t offset, int32_t origin) {
    Flush();
    return file_.Seek(offset, origin);
}
