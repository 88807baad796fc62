#include "platform/file_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "foundation/utf8.h"

namespace platform {

namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
constexpr mode_t kCreateMode = 0644;

// UTF-16 to UTF-8; nothing for a lone surrogate or an embedded NUL, which name no file.
std::optional<std::string> ToUtf8Path(std::u16string_view path) {
    std::string out;
    out.reserve(path.size() * 3);
    for (std::size_t i = 0; i < path.size(); ++i) {
        uint32_t unit = path[i];
        if (unit == 0) {
            return std::nullopt;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= path.size() || path[i + 1] < 0xDC00 || path[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (path[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        quorlen::AppendUtf8CodePoint(unit, out);
    }
    return out;
}

std::optional<int> OpenFlags(uint32_t access, uint32_t disposition) {
    const bool read = (access & kGenericRead) != 0;
    const bool write = (access & kGenericWrite) != 0;
    int flags = write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
        case kCreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case kCreateAlways:
            flags |= O_CREAT | O_TRUNC;
            break;
        case kOpenExisting:
            break;
        case kOpenAlways:
            flags |= O_CREAT;
            break;
        case kTruncateExisting:
            flags |= O_TRUNC;
            break;
        default:
            return std::nullopt;
    }
    // Emptying a file needs write access, as it does for CreateFileW.
    if ((flags & O_TRUNC) != 0 && !write) {
        return std::nullopt;
    }
    return flags | O_CLOEXEC;
}

// Only regular files are read: a directory holds no bytes, and a pipe or a device (a FIFO that
// waits for a writer, /dev/zero that never ends) would hang the reader or feed it without end.
// Positions are 32-bit: a file of 2 GiB or more is refused rather than read with wrapped
// positions.
bool IsUsableFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return info.st_size <= kMaxPosition;
}

// The file was opened without blocking, so that a FIFO cannot hold the open up; reads and writes
// of the regular file it turned out to be block as usual.
bool ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int64_t CurrentPosition(FileHandle handle) {
    return ::lseek(handle, 0, SEEK_CUR);
}

int64_t EndPosition(FileHandle handle) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// Opens, retrying while a signal interrupts the call.
int OpenRetrying(const std::string& path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads until `count` bytes have come, the file ends or a read fails (an interrupted read is
// asked again): the count read, or -1. `readOnce(at, wanted, done)` reads once at `at`.
template <typename ReadOnce>
int32_t ReadUntilFull(void* buffer, uint32_t count, ReadOnce readOnce) {
    const std::size_t wanted = count > kMaxPosition ? kMaxPosition : count;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t got = readOnce(bytes + done, wanted - done, done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<int32_t>(done);
}

// Writes until `count` bytes have gone from `position` on, or a write fails (an interrupted
// write is asked again); the file never grows past the largest 32-bit position, so the write is
// cut short there. The count written: the bytes that reached the file before a failure count
// (errno still holds the reason), -1 when none did. `writeOnce(at, wanted, done)` writes once.
template <typename WriteOnce>
int32_t WriteUntilDone(const void* buffer, uint32_t count, int64_t position, WriteOnce writeOnce) {
    if (position < 0 || position > kMaxPosition) {
        return -1;
    }
    const int64_t room = kMaxPosition - position;
    const std::size_t wanted = static_cast<std::size_t>(count < room ? count : room);
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t put = writeOnce(bytes + done, wanted - done, done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return done > 0 ? static_cast<int32_t>(done) : -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return static_cast<int32_t>(done);
}

}  // namespace

FileHandle OpenFile(std::u16string_view path, uint32_t access, uint32_t disposition) {
    const std::optional<std::string> utf8 = ToUtf8Path(path);
    const std::optional<int> flags = OpenFlags(access, disposition);
    if (!utf8 || utf8->empty() || !flags) {
        return kInvalidFileHandle;
    }
    const int fd = OpenRetrying(*utf8, *flags | O_NONBLOCK, kCreateMode);
    if (fd < 0) {
        return kInvalidFileHandle;
    }
    if (!IsUsableFile(fd) || !ClearNonBlocking(fd)) {
        ::close(fd);
        return kInvalidFileHandle;
    }
    return fd;
}

FileHandle OpenForReading(std::string_view path, int& error) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        error = path.empty() ? ENOENT : EINVAL;
        return kInvalidFileHandle;
    }
    const int fd = OpenRetrying(std::string(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return kInvalidFileHandle;
    }
    struct stat info {};
    error = ::fstat(fd, &info) != 0       ? errno
            : S_ISDIR(info.st_mode)       ? EISDIR
            : !S_ISREG(info.st_mode)      ? ENODEV
            : info.st_size > kMaxPosition ? EFBIG
            : !ClearNonBlocking(fd)       ? errno
                                          : 0;
    if (error != 0) {
        ::close(fd);
        return kInvalidFileHandle;
    }
    return fd;
}

void CloseFile(FileHandle handle) {
    if (handle != kInvalidFileHandle) {
        ::close(handle);
    }
}

bool CloseFileReporting(FileHandle handle, int& error) {
    if (handle == kInvalidFileHandle) {
        error = EBADF;
        return false;
    }
    // The descriptor is gone after an interrupted close on Linux; only a real error counts.
    if (::close(handle) != 0 && errno != EINTR) {
        error = errno;
        return false;
    }
    return true;
}

int32_t ReadFile(FileHandle handle, void* buffer, uint32_t count) {
    if (handle == kInvalidFileHandle || (buffer == nullptr && count > 0)) {
        return -1;
    }
    return ReadUntilFull(buffer, count, [handle](char* at, std::size_t wanted, std::size_t) {
        return ::read(handle, at, wanted);
    });
}

int32_t WriteFile(FileHandle handle, const void* buffer, uint32_t count) {
    if (handle == kInvalidFileHandle || (buffer == nullptr && count > 0)) {
        return -1;
    }
    return WriteUntilDone(buffer, count, CurrentPosition(handle),
                          [handle](const char* at, std::size_t wanted, std::size_t) {
                              return ::write(handle, at, wanted);
                          });
}

int32_t WriteFileAt(FileHandle handle, int64_t offset, const void* buffer, uint32_t count) {
    if (handle == kInvalidFileHandle || (buffer == nullptr && count > 0)) {
        return -1;
    }
    return WriteUntilDone(buffer, count, offset,
                          [handle, offset](const char* at, std::size_t wanted, std::size_t done) {
                              return ::pwrite(
                                  handle, at, wanted,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
                          });
}

int32_t SeekFile(FileHandle handle, int32_t distance, int32_t method) {
    if (handle == kInvalidFileHandle) {
        return -1;
    }
    int64_t base = 0;
    switch (method) {
        case kFileBegin:
            break;
        case kFileCurrent:
            base = CurrentPosition(handle);
            break;
        case kFileEnd:
            base = EndPosition(handle);
            break;
        default:
            return -1;
    }
    if (base < 0) {
        return -1;
    }
    const int64_t target = base + distance;
    // A refused move leaves the position where it was.
    if (target < 0 || target > kMaxPosition || ::lseek(handle, target, SEEK_SET) < 0) {
        return -1;
    }
    return static_cast<int32_t>(target);
}

int32_t FileSize(FileHandle handle) {
    if (handle == kInvalidFileHandle) {
        return -1;
    }
    const int64_t size = EndPosition(handle);
    return size < 0 || size > kMaxPosition ? -1 : static_cast<int32_t>(size);
}

int32_t ReadFileAt(FileHandle handle, int64_t offset, void* buffer, uint32_t count) {
    if (handle == kInvalidFileHandle || offset < 0 || (buffer == nullptr && count > 0)) {
        return -1;
    }
    return ReadUntilFull(
        buffer, count, [handle, offset](char* at, std::size_t wanted, std::size_t done) {
            return ::pread(handle, at, wanted,
                           static_cast<off_t>(offset + static_cast<int64_t>(done)));
        });
}

FileHandle DuplicateFile(FileHandle handle) {
    if (handle == kInvalidFileHandle) {
        return kInvalidFileHandle;
    }
    const int copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    return copy < 0 ? kInvalidFileHandle : copy;
}

bool StampFile(FileHandle handle, FileStamp& stamp) {
    struct stat info {};
    if (handle == kInvalidFileHandle || ::fstat(handle, &info) != 0) {
        return false;
    }
    constexpr int64_t kNanoseconds = 1000000000;
    stamp.size = static_cast<int64_t>(info.st_size);
    stamp.modified =
        static_cast<int64_t>(info.st_mtim.tv_sec) * kNanoseconds + info.st_mtim.tv_nsec;
    return true;
}

bool IdentifyFile(FileHandle handle, FileIdentity& identity) {
    struct stat info {};
    if (handle == kInvalidFileHandle || ::fstat(handle, &info) != 0) {
        return false;
    }
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.inode = static_cast<uint64_t>(info.st_ino);
    return true;
}

namespace {

// One component of a path: no separator, not "." or "..", no NUL.
bool IsOneName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Nothing but NUL is refused: the system takes any other bytes.
bool IsPath(std::string_view path) {
    return !path.empty() && path.find('\0') == std::string_view::npos;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes one folder of the chain; true when it is there now.
bool MakeOneFolder(const std::string& path, int& error) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        return true;
    }
    error = errno;
    if (error == EEXIST || error == EACCES || error == EROFS) {
        // Something stands there: fine if it is a folder, which an unwritable parent may hold.
        if (IsFolder(path)) {
            return true;
        }
        error = error == EEXIST ? ENOTDIR : error;
    }
    return false;
}

}  // namespace

bool MakeFolders(std::string_view path, int& error) {
    if (!IsPath(path)) {
        error = path.empty() ? ENOENT : EINVAL;
        return false;
    }
    // Each folder from the top down, so that every missing one is made with its mode.
    for (size_t end = path.find('/', 1); end != std::string_view::npos;
         end = path.find('/', end + 1)) {
        if (path[end - 1] == '/') {
            continue;  // a repeated separator
        }
        if (!MakeOneFolder(std::string(path.substr(0, end)), error)) {
            return false;
        }
    }
    return path.back() == '/' || MakeOneFolder(std::string(path), error);
}

FolderHandle OpenFolder(std::string_view path, int& error) {
    if (!IsPath(path)) {
        error = path.empty() ? ENOENT : EINVAL;
        return kInvalidFolderHandle;
    }
    const int fd = OpenRetrying(std::string(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
    }
    return fd;
}

void CloseFolder(FolderHandle folder) {
    if (folder != kInvalidFolderHandle) {
        ::close(folder);
    }
}

FileHandle CreateNewFileIn(FolderHandle folder, std::string_view name, int& error) {
    static_assert(kNameTaken == EEXIST);
    if (folder == kInvalidFolderHandle || !IsOneName(name)) {
        error = EINVAL;
        return kInvalidFileHandle;
    }
    // O_EXCL refuses any name that is taken, a link included, so nothing is replaced and no link
    // leads the write elsewhere; O_NOFOLLOW says the same for systems that would look further.
    const std::string text(name);
    int fd = -1;
    do {
        fd = ::openat(folder, text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kCreateMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return kInvalidFileHandle;
    }
    // An exclusive creation that succeeded made the file: a new, empty regular file, nothing to
    // look at again.
    return fd;
}

bool NameIsTakenIn(FolderHandle folder, std::string_view name) {
    struct stat info {};
    return folder != kInvalidFolderHandle && IsOneName(name) &&
           ::fstatat(folder, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool RemoveFileIn(FolderHandle folder, std::string_view name, const FileIdentity& identity) {
    if (folder == kInvalidFolderHandle || !IsOneName(name)) {
        return false;
    }
    const std::string text(name);
    struct stat info {};
    if (::fstatat(folder, text.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_dev) != identity.device ||
        static_cast<uint64_t>(info.st_ino) != identity.inode) {
        return false;
    }
    return ::unlinkat(folder, text.c_str(), 0) == 0;
}

std::string ErrorText(int error) {
    char buffer[256] = {};
    // The GNU form answers a pointer that may or may not be the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace platform
