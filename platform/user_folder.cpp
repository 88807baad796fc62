#include "platform/user_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

uint32_t CurrentUserId() {
    return static_cast<uint32_t>(::geteuid());
}

bool GnuPgHomeHoldsNoPublicKey(const std::string& home) {
    std::string folder = home;
    if (folder.empty()) {
        const char* named = std::getenv("GNUPGHOME");
        const char* user = std::getenv("HOME");
        if (named != nullptr && named[0] != '\0') {
            folder = named;
        } else if (user != nullptr && user[0] != '\0') {
            folder = std::string(user) + "/.gnupg";
        } else {
            return false;
        }
    }
    struct stat status {};
    const auto sizeOf = [&](const char* name) -> off_t {
        return ::stat((folder + "/" + name).c_str(), &status) == 0 ? status.st_size : 0;
    };
    const bool keyboxd = ::stat((folder + "/public-keys.d").c_str(), &status) == 0;
    return !keyboxd && sizeOf("pubring.kbx") <= 32 && sizeOf("pubring.gpg") == 0;
}

bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

bool EnsurePrivateFolder(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Made here with 0700 (the umask can only take from it); one that was there already must
    // prove itself.
    ::mkdir(path.c_str(), 0700);
    return IsPrivateFolder(path);
}

std::optional<uint32_t> SocketPeerUserId(int socket) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(credentials.uid);
}

}  // namespace platform
