// The bytes of a file as they were read once, in blocks, so that every later reading of the file
// sees the same bytes even when the file on disk changes meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_api.h"

class FileImage {
  public:
    static constexpr size_t kBlockSize = 1 << 20;

    // Reads from the handle's position to the end of the file. Null when a read fails or memory
    // runs out.
    static std::shared_ptr<const FileImage> Read(platform::FileHandle handle);
    // An image of the given bytes; null when memory runs out.
    static std::shared_ptr<const FileImage> Of(const char* bytes, size_t count);

    size_t Size() const { return size_; }
    // Copies up to `count` bytes from `offset` on; the number copied (0 at or past the end).
    size_t Copy(size_t offset, char* buffer, size_t count) const;
    // Calls `visit(bytes, count)` for each block in order.
    template <typename Visitor>
    void ForEachBlock(Visitor&& visit) const {
        for (size_t i = 0; i < blocks_.size(); ++i) {
            visit(blocks_[i].get(), BlockLength(i));
        }
    }

  private:
    FileImage() = default;
    size_t BlockLength(size_t index) const;
    // Appends a block able to hold kBlockSize bytes; null when memory runs out.
    char* AddBlock();

    // Every block but the last holds kBlockSize bytes, so no block is ever moved or grown.
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t size_ = 0;
};
