#include "datasource/file.h"

#include <string_view>

namespace {

// MAX_PATH: the longest path the file API takes holds 259 units and the terminator.
constexpr std::size_t kMaxPathUnits = 259;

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
    CKV_File::Close();
}

int32_t CKV_File::Open(const char16_t* path, uint32_t access, uint32_t disposition,
                       int32_t appendMode) {
    Close();
    if (path == nullptr) {
        return -1;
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

void CKV_File::Close() {
    if (handle != platform::kInvalidFileHandle) {
        platform::CloseFile(handle);
        handle = platform::kInvalidFileHandle;
    }
}

int32_t CKV_File::Read(void* buffer, uint32_t count) {
    return platform::ReadFile(handle, buffer, count);
}

int32_t CKV_File::Write(const void* buffer, uint32_t count) {
    if (handle == platform::kInvalidFileHandle) {
        return -1;
    }
    if (appendMode != 0 && Seek(0, platform::kFileEnd) == -1) {
        return -1;
    }
    return platform::WriteFile(handle, buffer, count);
}

int32_t CKV_File::Seek(int32_t distance, int32_t method) {
    return platform::SeekFile(handle, distance, method);
}

int32_t CKV_File::Size() {
    return platform::FileSize(handle);
}
