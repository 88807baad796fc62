#include "datasource/file_image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

char* FileImage::AddBlock() {
    std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockSize]);
    if (!block) {
        return nullptr;
    }
    try {
        blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return blocks_.back().get();
}

std::shared_ptr<const FileImage> FileImage::Read(platform::FileHandle handle) {
    std::shared_ptr<FileImage> image(new (std::nothrow) FileImage);
    if (!image) {
        return nullptr;
    }
    for (;;) {
        char* block = image->AddBlock();
        if (block == nullptr) {
            return nullptr;
        }
        const int32_t got = platform::ReadFile(handle, block, kBlockSize);
        if (got < 0) {
            return nullptr;
        }
        image->size_ += static_cast<size_t>(got);
        // Positions are 32-bit: a file that grew to 2 GiB while it was read is refused as one
        // of that size is at its open.
        if (image->size_ > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            return nullptr;
        }
        if (static_cast<size_t>(got) < kBlockSize) {
            // A read fills the block unless the file ends: the last block is the short one.
            if (got == 0) {
                image->blocks_.pop_back();
            }
            return image;
        }
    }
}

std::shared_ptr<const FileImage> FileImage::Of(const char* bytes, size_t count) {
    std::shared_ptr<FileImage> image(new (std::nothrow) FileImage);
    if (!image) {
        return nullptr;
    }
    for (size_t done = 0; done < count;) {
        char* block = image->AddBlock();
        if (block == nullptr) {
            return nullptr;
        }
        const size_t take = std::min(kBlockSize, count - done);
        std::memcpy(block, bytes + done, take);
        done += take;
        image->size_ = done;
    }
    return image;
}

size_t FileImage::BlockLength(size_t index) const {
    return index + 1 < blocks_.size() ? kBlockSize : size_ - index * kBlockSize;
}

size_t FileImage::Copy(size_t offset, char* buffer, size_t count) const {
    size_t copied = 0;
    while (copied < count && offset < size_) {
        const size_t index = offset / kBlockSize;
        const size_t within = offset % kBlockSize;
        const size_t take = std::min(count - copied, BlockLength(index) - within);
        std::memcpy(buffer + copied, blocks_[index].get() + within, take);
        copied += take;
        offset += take;
    }
    return copied;
}
