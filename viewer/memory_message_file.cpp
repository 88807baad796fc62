/*
 * Copies bytes into an anonymous memory file and offers a /proc path to it, which works only while
 * this object keeps the descriptor open.
 */
#include "viewer/memory_message_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

MemoryMessageFile::~MemoryMessageFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool MemoryMessageFile::Create(std::string_view name, std::string_view bytes, std::string& reason) {
    if (fd_ >= 0) {
        ::close(fd_);
        path_.clear();
    }
    // memfd names are bounded (249 bytes); the start of a long one is enough to tell it apart.
    fd_ = ::memfd_create(std::string(name.substr(0, 200)).c_str(), MFD_CLOEXEC);
    if (fd_ < 0) {
        reason = std::strerror(errno);
        return false;
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing is reported as an I/O error, since trying again could loop
        // forever.
        if (put <= 0) {
            reason = std::strerror(put < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    // Set last, so a failed Create leaves the path empty.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    return true;
}
