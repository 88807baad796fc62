/*
 * Reads and writes a file through a platform handle, or reads a shared image of its bytes instead.
 * Once UseImage has set an image, Open ignores which path it is given and touches no handle, so
 * the two are never open together. An image that is held whole is read directly; otherwise small
 * reads go through a window that FillWindow loads at the current position. Read and ReadInPlace
 * advance the same position, which Seek moves.
 */
#include "datasource/file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// MAX_PATH: the longest path the file API takes holds 259 units and the terminator.
constexpr std::size_t kMaxPathUnits = 259;
// Positions and byte counts are returned as int32_t, so both are capped at 2147483647.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

// The result is a view into the caller's path, with inner spaces kept: for two spaces, "a b" and
// one space, first is 2 and last is 4, giving the 3 units "a b".
std::u16string_view TrimSpaces(std::u16string_view path) {
    const std::size_t first = path.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) {
        return {};
    }
    const std::size_t last = path.find_last_not_of(u' ');
    return path.substr(first, last - first + 1);
}

}  // namespace

CKV_File::~CKV_File() {
    // Naming the class binds the call to this Close, whatever a derived class may define.
    CKV_File::Close();
}

int32_t CKV_File::Open(const char16_t* path, uint32_t access, uint32_t disposition,
                       int32_t appendMode) {
    // Whatever was open is closed before the arguments are checked, so a refused Open leaves the
    // object closed rather than on the previous file.
    Close();
    if (path == nullptr) {
        return -1;
    }
    if (image_) {
        return OpenImage(access);
    }
    // Only spaces are trimmed; a path of spaces only names no file.
    const std::u16string_view trimmed = TrimSpaces(path);
    if (trimmed.empty() || trimmed.size() > kMaxPathUnits) {
        return -1;
    }
    handle = platform::OpenFile(trimmed, access, disposition);
    if (handle == platform::kInvalidFileHandle) {
        return -1;
    }
    this->appendMode = appendMode;
    return 0;
}

int32_t CKV_File::OpenImage(uint32_t access) {
    // The bytes read are the file as this reading knows it: they are never written back.
    if ((access & platform::kGenericWrite) != 0) {
        return -1;
    }
    // Opening rewinds to the start but keeps the window: it is matched by file offset, so bytes
    // loaded during an earlier opening of the same image can still serve.
    imageOpen_ = true;
    imagePosition_ = 0;
    appendMode = 0;
    return 0;
}

void CKV_File::UseImage(std::shared_ptr<const FileImage> image) {
    Close();
    image_ = std::move(image);
    // The window holds bytes of the previous image; a count of 0 makes Buffered treat it as empty,
    // so they are not served as the new one's.
    windowCount_ = 0;
}

// Gives the window's bytes from the current position on, empty when the position lies outside it.
// With a window of 500 bytes starting at 1000, position 1200 skips 200 and gives 300, while
// position 1500 gives none.
std::string_view CKV_File::Buffered() const {
    if (imagePosition_ < windowStart_ ||
        imagePosition_ >= windowStart_ + static_cast<int64_t>(windowCount_)) {
        return {};
    }
    const auto skip = static_cast<size_t>(imagePosition_ - windowStart_);
    return {window_.get() + skip, windowCount_ - skip};
}

// Loads the window from the current position, allocating it on first use, so an image held whole
// never needs one. The old contents are overwritten, which ends any view ReadInPlace gave into
// them. False means the image had no bytes there.
bool CKV_File::FillWindow() {
    if (!window_) {
        window_ = std::make_unique_for_overwrite<char[]>(kWindowSize);
    }
    windowStart_ = imagePosition_;
    windowCount_ = image_->Copy(static_cast<size_t>(imagePosition_), window_.get(), kWindowSize);
    return windowCount_ > 0;
}

void CKV_File::Close() {
    imageOpen_ = false;
    if (handle != platform::kInvalidFileHandle) {
        platform::CloseFile(handle);
        handle = platform::kInvalidFileHandle;
    }
}

int32_t CKV_File::Read(void* buffer, uint32_t count) {
    if (image_) {
        // A null buffer is accepted only for a read of 0 bytes.
        if (!imageOpen_ || (buffer == nullptr && count > 0)) {
            return -1;
        }
        const size_t wanted = count > kMaxPosition ? kMaxPosition : count;
        auto* out = static_cast<char*>(buffer);
        size_t got = 0;
        if (image_->Held()) {
            got = image_->Copy(static_cast<size_t>(imagePosition_), out, wanted);
            imagePosition_ += static_cast<int64_t>(got);
            return static_cast<int32_t>(got);
        }
        // Small reads (lines, the search's windows) come out of the window; a read as large as
        // a window goes straight into the caller's buffer.
        while (got < wanted) {
            std::string_view buffered = Buffered();
            if (buffered.empty() && wanted - got >= kWindowSize) {
                // The window is left alone here; it still describes its own offsets, so a later
                // seek back into it finds valid bytes.
                const size_t direct =
                    image_->Copy(static_cast<size_t>(imagePosition_), out + got, wanted - got);
                got += direct;
                imagePosition_ += static_cast<int64_t>(direct);
                break;
            }
            if (buffered.empty()) {
                // No more bytes: the loop ends and the count gathered so far is returned, 0 when
                // there was none.
                if (!FillWindow()) {
                    break;
                }
                buffered = Buffered();
            }
            const size_t take = std::min(buffered.size(), wanted - got);
            std::memcpy(out + got, buffered.data(), take);
            got += take;
            imagePosition_ += static_cast<int64_t>(take);
        }
        return static_cast<int32_t>(got);
    }
    return platform::ReadFile(handle, buffer, count);
}

// Advances the position by the bytes returned, as Read does. From a windowed image a single call
// gives at most what is left of the window, so a caller wanting more has to call again.
std::string_view CKV_File::ReadInPlace(uint32_t count) {
    if (!ImageOpen()) {
        return {};
    }
    const size_t wanted = count > kMaxPosition ? kMaxPosition : count;
    std::string_view got;
    if (image_->Held()) {
        const std::string_view bytes = image_->Bytes();
        const auto position = static_cast<size_t>(imagePosition_);
        // Seek allows positions past the end, where substr would throw.
        if (position >= bytes.size()) {
            return {};
        }
        got = bytes.substr(position, wanted);
    } else {
        got = Buffered();
        // The size is tested first, so a call at or past the end does not discard the loaded
        // window.
        if (got.empty() &&
            (imagePosition_ >= static_cast<int64_t>(image_->Size()) || !FillWindow())) {
            return {};
        }
        got = Buffered().substr(0, wanted);
    }
    imagePosition_ += static_cast<int64_t>(got.size());
    return got;
}

int32_t CKV_File::Write(const void* buffer, uint32_t count) {
    if (handle == platform::kInvalidFileHandle) {  // an image is never written
        return -1;
    }
    // In append mode each write moves to the end first, so an earlier Seek has no effect on where
    // the bytes go.
    if (appendMode != 0 && Seek(0, platform::kFileEnd) == -1) {
        return -1;
    }
    return platform::WriteFile(handle, buffer, count);
}

int32_t CKV_File::Seek(int32_t distance, int32_t method) {
    if (!image_) {
        return platform::SeekFile(handle, distance, method);
    }
    if (!imageOpen_) {
        return -1;
    }
    // As the file API moves: from the start, the position or the end; a refused move stays.
    int64_t base = 0;
    switch (method) {
        case platform::kFileBegin:
            break;
        case platform::kFileCurrent:
            base = imagePosition_;
            break;
        case platform::kFileEnd:
            base = static_cast<int64_t>(image_->Size());
            break;
        default:
            return -1;
    }
    // For an image of 100 bytes, -30 from the end gives 70, while -101 gives -1 and is refused
    // with the position unchanged.
    const int64_t target = base + distance;
    if (target < 0 || target > kMaxPosition) {
        return -1;
    }
    imagePosition_ = target;
    return static_cast<int32_t>(target);
}

int32_t CKV_File::Size() {
    if (image_) {
        return imageOpen_ ? static_cast<int32_t>(image_->Size()) : -1;
    }
    return platform::FileSize(handle);
}
