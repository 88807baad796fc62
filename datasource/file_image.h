// The bytes of a file as they were read once, in one piece, so that every later reading of the
// file sees the same bytes even when the file on disk changes meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file_api.h"

class FileImage {
  public:
    // Reads from the handle's position to the end of the file. Null when a read fails or memory
    // runs out.
    static std::shared_ptr<const FileImage> Read(platform::FileHandle handle);
    // An image of the given bytes; null when memory runs out.
    static std::shared_ptr<const FileImage> Of(const char* bytes, size_t count);

    size_t Size() const { return size_; }
    std::string_view Bytes() const { return {bytes_.get(), size_}; }
    // Copies up to `count` bytes from `offset` on; the number copied (0 at or past the end).
    size_t Copy(size_t offset, char* buffer, size_t count) const;

  private:
    FileImage() = default;
    // Makes room for at least `capacity` bytes, keeping those held; false when memory runs out.
    bool Reserve(size_t capacity);

    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};
