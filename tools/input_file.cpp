/*
 * Opens one input and leaves behind a descriptor that can be opened again by path. Open takes the
 * descriptor from the command line argument or standard input, and fstat then decides its fate:
 * directories are refused, regular files are used directly, and the rest goes through
 * CopyIntoMemory, which swaps the source for a memory file. The /proc name is built last, from
 * whichever descriptor remains, so it is valid only until the next Open or the destructor.
 * Failures after a descriptor is held go through Fail or FailTooLarge, which set the reason and
 * release it. DisplayName is separate and touches no object state.
 */
#include "tools/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "foundation/utf8.h"
#include "tools/whole_write.h"

namespace dump {

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when there is none.
size_t Utf8SequenceLength(std::string_view bytes) {
    // The lead byte only proposes a length; IsValidUtf8 settles it. A stray continuation byte such
    // as 0x80 proposes 2 and is then rejected. `bytes` must not be empty.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length > bytes.size() || !quorlen::IsValidUtf8(bytes.substr(0, length))) {
        return 0;
    }
    return length;
}

// Expects one whole sequence from Utf8SequenceLength, so a two-byte read is in range: C2 85 is a
// control, C2 A0 is not.
bool IsControl(std::string_view sequence) {
    const auto first = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) {
        return first < 0x20 || first == 0x7F;
    }
    // U+0080 to U+009F, the C1 controls.
    return first == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

}  // namespace

InputFile::~InputFile() {
    Close();
}

void InputFile::Close() {
    // Standard input is never owned, so it stays open for the process.
    if (ownsFd_ && fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    ownsFd_ = false;
}

bool InputFile::Fail(int error) {
    reason_ = std::strerror(error);
    Close();
    return false;
}

bool InputFile::Open(std::string_view argument) {
    Close();
    reason_.clear();
    documentPath_.clear();
    if (argument == kStandardInput) {
        fd_ = STDIN_FILENO;
    } else {
        const std::string path(argument);
        do {
            // Opening a FIFO can block until a writer comes, and a signal may interrupt that wait;
            // hence the retry on EINTR.
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            return Fail(errno);
        }
        ownsFd_ = true;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        return Fail(errno);
    }
    // A read-only open succeeds on a directory, so it has to be turned away here.
    if (S_ISDIR(status.st_mode)) {
        return Fail(EISDIR);
    }
    if (!S_ISREG(status.st_mode) && !CopyIntoMemory()) {
        return false;
    }
    // Plain ASCII, so copying char by char into UTF-16 is exact: descriptor 5 gives
    // "/proc/self/fd/5".
    const std::string name = "/proc/self/fd/" + std::to_string(fd_);
    documentPath_.assign(name.begin(), name.end());
    return true;
}

bool InputFile::FailTooLarge() {
    Close();
    // Whole mebibytes, rounded down; a limit of 1000 bytes gives 0 here and is reported in bytes
    // instead.
    const size_t mebibytes = maxStreamBytes_ >> 20;
    reason_ = "not a regular file, and more than " +
              (mebibytes > 0 ? std::to_string(mebibytes) + " MiB"
                             : std::to_string(maxStreamBytes_) + " bytes") +
              " long (the most read from a pipe or a device); save it to a file first";
    return false;
}

bool InputFile::CopyIntoMemory() {
    const int memory = ::memfd_create("quorlen-dump-input", MFD_CLOEXEC);
    if (memory < 0) {
        return Fail(errno);
    }
    auto block = std::make_unique_for_overwrite<char[]>(kCopyBlock);
    size_t total = 0;
    int error = 0;
    while (error == 0) {
        const ssize_t got = ::read(fd_, block.get(), kCopyBlock);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            error = errno == EINTR ? 0 : errno;
            continue;
        }
        const auto count = static_cast<size_t>(got);
        // Subtracting keeps the test free of overflow, as `total` never passes the limit. With a
        // limit of 100 and 90 read, 10 more are accepted and 11 refused.
        if (count > maxStreamBytes_ - total) {
            ::close(memory);
            return FailTooLarge();
        }
        if (!WriteWhole(memory, std::string_view(block.get(), count))) {
            error = errno;
        }
        total += count;
    }
    if (error != 0) {
        ::close(memory);
        return Fail(error);
    }
    // Releases the source if it was owned; from here the object owns the memory file, even when
    // the source was standard input.
    Close();
    fd_ = memory;
    ownsFd_ = true;
    return true;
}

std::string InputFile::DisplayName(std::string_view argument) {
    if (argument == kStandardInput) {
        return "standard input";
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    while (!argument.empty()) {
        const size_t length = Utf8SequenceLength(argument);
        // A malformed sequence gives up just its first byte, so decoding resumes at the very next
        // one.
        const std::string_view sequence = argument.substr(0, length == 0 ? 1 : length);
        if (length == 0 || IsControl(sequence)) {
            for (char byte : sequence) {
                const auto value = static_cast<unsigned char>(byte);
                out.append("\\x").push_back(kHex[value >> 4]);
                out.push_back(kHex[value & 0xF]);
            }
        } else if (sequence == "\\") {
            // Doubled so that a name holding the four characters \x0A is not mistaken for an
            // escaped line feed.
            out.append("\\\\");
        } else {
            out.append(sequence);
        }
        argument.remove_prefix(sequence.size());
    }
    return out;
}

}  // namespace dump
