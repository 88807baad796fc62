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

FileImage::~FileImage() {
    if (handle_ != platform::kInvalidFileHandle) {
        platform::CloseFile(handle_);
    }
}

bool FileImage::Reserve(size_t capacity) {
    if (capacity <= capacity_) {
        return true;
    }
    platform::FillBuffer bigger = platform::AllocateFillBuffer(capacity);
    if (!bigger) {
        return false;
    }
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
            image->whole_.store(image->bytes_.get(), std::memory_order_release);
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

std::shared_ptr<const FileImage> FileImage::Open(platform::FileHandle handle, size_t heldSize) {
    platform::FileStamp stamp;
    if (!platform::StampFile(handle, stamp) || stamp.size <= 0 ||
        static_cast<uint64_t>(stamp.size) <= heldSize ||
        static_cast<uint64_t>(stamp.size) > kMaxImageSize) {
        if (platform::SeekFile(handle, 0, platform::kFileBegin) != 0) {
            return nullptr;
        }
        return Read(handle);
    }
    std::shared_ptr<FileImage> image(new (std::nothrow) FileImage);
    if (!image) {
        return nullptr;
    }
    image->handle_ = platform::DuplicateFile(handle);
    if (image->handle_ == platform::kInvalidFileHandle) {
        return nullptr;
    }
    image->stamp_ = stamp;
    image->size_ = static_cast<size_t>(stamp.size);
    return image;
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
    image->whole_.store(image->bytes_.get(), std::memory_order_release);
    return image;
}

bool FileImage::StillAsOpened() const {
    platform::FileStamp now;
    return platform::StampFile(handle_, now) && now == stamp_;
}

std::string_view FileImage::Bytes() const {
    if (const char* whole = whole_.load(std::memory_order_acquire)) {
        return {whole, size_};
    }
    const std::lock_guard<std::mutex> lock(holding_);
    if (const char* whole = whole_.load(std::memory_order_acquire)) {
        return {whole, size_};
    }
    if (changed_.load(std::memory_order_acquire)) {
        return {};
    }
    platform::FillBuffer store = platform::AllocateFillBuffer(size_);
    if (!store) {
        return {};
    }
    // The stamp is checked after the reads: a change during them shows in it.
    size_t done = 0;
    while (done < size_) {
        const auto want = static_cast<uint32_t>(std::min(size_ - done, kMaxImageSize));
        const int32_t got =
            platform::ReadFileAt(handle_, static_cast<int64_t>(done), store.get() + done, want);
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    if (done != size_ || !StillAsOpened()) {
        MarkChanged();
        return {};
    }
    bytes_ = std::move(store);
    whole_.store(bytes_.get(), std::memory_order_release);
    return {bytes_.get(), size_};
}

size_t FileImage::Copy(size_t offset, char* buffer, size_t count) const {
    if (offset >= size_) {
        return 0;
    }
    const size_t take = std::min(count, size_ - offset);
    if (const char* whole = whole_.load(std::memory_order_acquire)) {
        std::memcpy(buffer, whole + offset, take);
        return take;
    }
    if (changed_.load(std::memory_order_acquire)) {
        return 0;
    }
    // A cut file shows in the read itself; one grown or written at the same size only in its
    // stamp, which Changed looks at, so that each read costs one call to the system.
    const auto want = static_cast<uint32_t>(std::min(take, kMaxImageSize));
    const int32_t got = platform::ReadFileAt(handle_, static_cast<int64_t>(offset), buffer, want);
    if (got < 0 || static_cast<uint32_t>(got) != want) {
        MarkChanged();
        return 0;
    }
    return static_cast<size_t>(got);
}

bool FileImage::Changed() const {
    if (changed_.load(std::memory_order_acquire)) {
        return true;
    }
    // Bytes held are the file as it was, whatever it has become.
    if (Held() || StillAsOpened()) {
        return false;
    }
    MarkChanged();
    return true;
}
