/*
 * Keeps one message at a time in an anonymous memory file that can be opened by path. The first
 * load creates the file and its path; later loads replace the content under the same descriptor,
 * so the path stays valid until the destructor closes it. A separate check peeks at a descriptor's
 * start for an mbox.
 */
#include "tools/memory_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mailbox/mbox_reader.h"
#include "tools/input_file.h"
#include "tools/whole_write.h"

namespace dump {

MemoryInput::~MemoryInput() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool MemoryInput::Load(std::string_view bytes) {
    reason_.clear();
    if (bytes.size() > InputFile::kMaxBytes) {
        reason_ = std::strerror(EFBIG);
        return false;
    }
    if (fd_ < 0) {
        fd_ = ::memfd_create("quorlen-dump-message", MFD_CLOEXEC);
        if (fd_ < 0) {
            reason_ = std::strerror(errno);
            return false;
        }
        const std::string name = "/proc/self/fd/" + std::to_string(fd_);
        documentPath_.assign(name.begin(), name.end());
    }
    // Truncating drops the tail of a longer earlier message but leaves the file offset, so without
    // the seek the new bytes would follow a gap of zeros.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0 || !WriteWhole(fd_, bytes)) {
        reason_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool MemoryInput::IsMbox(int fd) {
    // Enough for the empty lines a file may start with and the envelope line.
    char head[1024];
    ssize_t got = 0;
    do {
        // Reads at offset 0 without moving the descriptor's position, so a later reader is not
        // disturbed.
        got = ::pread(fd, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    return got > 0 && quorlen::mailbox::MboxReader::LooksLikeMbox(
                          std::string_view(head, static_cast<size_t>(got)));
}

}  // namespace dump
