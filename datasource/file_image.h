// The bytes of a file as they were when it was opened, so that every later reading of the file
// sees the same bytes, or learns that it cannot, even when the file on disk changes meanwhile.
// A large file is not held in memory: its bytes are read again where a view needs them, through
// a handle of the image's own, and a reading that finds the file changed since it was opened
// answers nothing more and marks the image changed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/file_api.h"
#include "platform/memory_advice.h"

class FileImage {
  public:
    // Files up to this size are read whole at once: one read costs less than reading them again
    // for every view (the structure scan reads every byte, and the decoders read the parts
    // again), and they take little memory.
    static constexpr size_t kHeldSize = size_t{8} << 20;

    // Reads from the handle's position to the end of the file. Null when a read fails or memory
    // runs out.
    static std::shared_ptr<const FileImage> Read(platform::FileHandle handle);
    // The whole file open on `handle`, a regular file: read at once when it is `heldSize` bytes
    // or smaller, or not stamped, else through a duplicate of the handle wherever it is read,
    // its size and time of change noted now. Null when the handle cannot be duplicated or a
    // read fails.
    static std::shared_ptr<const FileImage> Open(platform::FileHandle handle,
                                                 size_t heldSize = kHeldSize);
    // An image of the given bytes; null when memory runs out.
    static std::shared_ptr<const FileImage> Of(const char* bytes, size_t count);

    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    ~FileImage();

    size_t Size() const { return size_; }
    // True when the bytes lie in memory, so that Bytes costs nothing.
    bool Held() const { return whole_.load(std::memory_order_acquire) != nullptr; }
    // The bytes in one piece. An image read where needed reads them whole on the first call and
    // keeps them; empty when that fails (the file changed: Changed then tells so) or memory runs
    // out.
    std::string_view Bytes() const;
    // Copies up to `count` bytes from `offset` on; the number copied (0 at or past the end, and
    // 0 once the file is found changed: a read that finds it cut tells so at once).
    size_t Copy(size_t offset, char* buffer, size_t count) const;
    // True when the file no longer holds the bytes it held when the image was opened (cut,
    // grown or written since) and they are not held: what was read from it may be of the file
    // as it is now, and every reading from now on answers nothing. Asks the system for the
    // file's stamp: for after a reading, not inside one.
    bool Changed() const;

  private:
    FileImage() = default;
    // Makes room for at least `capacity` bytes, keeping those held; false when memory runs out.
    bool Reserve(size_t capacity);
    // True while the file's size and time of change are those noted at the open.
    bool StillAsOpened() const;
    void MarkChanged() const { changed_.store(true, std::memory_order_release); }

    // Mutable: an image read where needed fills it once, under holding_, when Bytes is asked.
    mutable platform::FillBuffer bytes_;
    size_t capacity_ = 0;
    size_t size_ = 0;
    // The bytes in memory (bytes_), null while they are read where needed.
    mutable std::atomic<const char*> whole_{nullptr};
    // The file read where needed, with the stamp it had when it was opened.
    platform::FileHandle handle_ = platform::kInvalidFileHandle;
    platform::FileStamp stamp_;
    mutable std::atomic<bool> changed_{false};
    mutable std::mutex holding_;  // taken while Bytes reads the file whole
};
