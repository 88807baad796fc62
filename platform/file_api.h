// Files, as the message library expects them: UTF-16 paths, 32-bit positions, -1 for every failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kInvalidFileHandle = -1;

// Desired access and creation disposition, with the values the file API takes.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;

// Seek methods.
inline constexpr int32_t kFileBegin = 0;
inline constexpr int32_t kFileCurrent = 1;
inline constexpr int32_t kFileEnd = 2;

// Opens with shared reading; a created file gets mode 0644 (less the umask). Anything but a
// regular file (a directory, a FIFO, a device), a file of 2 GiB or more, or a path that is not
// valid UTF-16 is refused. Answers
// kInvalidFileHandle on failure.
FileHandle OpenFile(std::u16string_view path, uint32_t access, uint32_t disposition);
// Opens `path`, any bytes but NUL and of any length, for reading, as OpenFile does (only a
// regular file below 2 GiB); on failure answers kInvalidFileHandle with the system's error number
// in `error` (EISDIR for a folder, ENODEV for a pipe or a device, EFBIG for a file too large).
FileHandle OpenForReading(std::string_view path, int& error);
void CloseFile(FileHandle handle);
// Closes and tells whether the system took every byte written (a file system may report a
// failed write only now); on false `error` holds the system's error number.
bool CloseFileReporting(FileHandle handle, int& error);
// Bytes read or written; -1 on failure. A write that fails part way answers the bytes that
// reached the file (errno holds the reason). A write never makes the file reach 2 GiB: it is
// cut short there.
int32_t ReadFile(FileHandle handle, void* buffer, uint32_t count);
int32_t WriteFile(FileHandle handle, const void* buffer, uint32_t count);
// Writes at `offset` without moving the handle's position, as WriteFile writes at the position
// (the same 2 GiB bound, the same short answer on a failure part way); for a writer that knows
// where it is, so that no call asks the system.
int32_t WriteFileAt(FileHandle handle, int64_t offset, const void* buffer, uint32_t count);
// The new position; -1 on failure (a position below 0 or at 2 GiB or more included).
int32_t SeekFile(FileHandle handle, int32_t distance, int32_t method);
// The size of the file; -1 on failure.
int32_t FileSize(FileHandle handle);
// Reads up to `count` bytes from `offset` on without moving the handle's position, so that
// several readers may share one handle; the bytes read (fewer only at the end), -1 on failure.
int32_t ReadFileAt(FileHandle handle, int64_t offset, void* buffer, uint32_t count);
// A second handle on the same open file, closed on its own; kInvalidFileHandle on failure.
FileHandle DuplicateFile(FileHandle handle);

// What tells that a file's bytes were changed: its size and the time they were last written.
// (Not the status change time, which a rename or a new link also moves: a mail program filing
// the message elsewhere leaves its bytes as they were.)
struct FileStamp {
    int64_t size = -1;
    int64_t modified = 0;  // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};
// False when the handle is not open.
bool StampFile(FileHandle handle, FileStamp& stamp);

// Which file a handle is open on: two handles with the same identity name the same file, by
// whatever names they were opened.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// False when the handle is not open.
bool IdentifyFile(FileHandle handle, FileIdentity& identity);

// A folder held open, so that files are made in the folder it was when it was opened, whatever
// is renamed or linked in under its name meanwhile.
using FolderHandle = int;
inline constexpr FolderHandle kInvalidFolderHandle = -1;

// Makes the folder `path` (UTF-8, any bytes but NUL) and every missing folder above it, each new
// one with mode 0700 (only its owner may look in); folders already there, or links to them,
// are left as they are. False with the system's error number in `error` (ENOTDIR when something
// else stands in the way).
bool MakeFolders(std::string_view path, int& error);
// Opens an existing folder (a link to one is followed: the caller named it); on failure answers
// kInvalidFolderHandle with the system's error number in `error`.
FolderHandle OpenFolder(std::string_view path, int& error);
void CloseFolder(FolderHandle folder);

// Creates a new, empty regular file for writing in `folder`, only where nothing stands under
// `name` (one path component) yet: an existing file, folder or link (even one that leads
// nowhere) is left alone and never followed. On failure answers kInvalidFileHandle and sets
// `error` to the system's error number (kNameTaken when something stands under the name).
inline constexpr int kNameTaken = 17;  // EEXIST
FileHandle CreateNewFileIn(FolderHandle folder, std::string_view name, int& error);
// True when something (a file, a folder, a link, even a dangling one) stands under `name` in
// `folder`.
bool NameIsTakenIn(FolderHandle folder, std::string_view name);
// Removes `name` from `folder` when it still names the file `identity` tells (a file put there
// in its place meanwhile stays); true when it was removed.
bool RemoveFileIn(FolderHandle folder, std::string_view name, const FileIdentity& identity);
// The system's text for an error number, as a person reads it.
std::string ErrorText(int error);

}  // namespace platform
