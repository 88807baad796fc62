#include "datasource/file_image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/memory_advice.h"

namespace {

// Positions are 32-bit: a file that grew to 2 GiB while it was read is refused as one of that
// size is at its open.
constexpr size_t kMaxImageSize = static_cast<size_t>(std::numeric_limits<int32_t>::max());
// The least a growing image grows by.
constexpr size_t kGrowth = size_t{1} << 20;

}  // namespace

bool FileImage::Reserve(size_t capacity) {
    if (capacity <= capacity_) {
        return true;
    }
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[capacity]);
    if (!bigger) {
        return false;
    }
    platform::AdviseLargePages(bigger.get(), capacity);
    if (size_ > 0) {
        std::memcpy(bigger.get(), bytes_.get(), size_);
    }
    bytes_ = std::move(bigger);
    capacity_ = capacity;
    return true;
}

std::shared_ptr<const FileImage> FileImage::Read(platform::FileHandle handle) {
    std::shared_ptr<FileImage> image(new (std::nothrow) FileImage);
    if (!image) {
        return nullptr;
    }
    // Room for the size the file has now and one byte more, so that a file that keeps its size
    // is read into place and its end seen without growing; one that grows meanwhile still
    // reads whole.
    const int32_t expected = platform::FileSize(handle);
    size_t capacity = expected > 0 ? static_cast<size_t>(expected) + 1 : kGrowth;
    for (;;) {
        if (!image->Reserve(capacity)) {
            return nullptr;
        }
        const size_t room = std::min<size_t>(image->capacity_ - image->size_, kMaxImageSize);
        const int32_t got = platform::ReadFile(handle, image->bytes_.get() + image->size_,
                                               static_cast<uint32_t>(room));
        if (got < 0) {
            return nullptr;
        }
        if (got == 0) {
            return image;
        }
        image->size_ += static_cast<size_t>(got);
        if (image->size_ > kMaxImageSize) {
            return nullptr;
        }
        if (image->size_ == image->capacity_) {
            capacity = image->capacity_ + std::max(kGrowth, image->capacity_ / 2);
        }
    }
}

std::shared_ptr<const FileImage> FileImage::Of(const char* bytes, size_t count) {
    std::shared_ptr<FileImage> image(new (std::nothrow) FileImage);
    if (!image || !image->Reserve(std::max<size_t>(count, 1))) {
        return nullptr;
    }
    if (count > 0) {
        std::memcpy(image->bytes_.get(), bytes, count);
    }
    image->size_ = count;
    return image;
}

size_t FileImage::Copy(size_t offset, char* buffer, size_t count) const {
    if (offset >= size_) {
        return 0;
    }
    const size_t take = std::min(count, size_ - offset);
    std::memcpy(buffer, bytes_.get() + offset, take);
    return take;
}
