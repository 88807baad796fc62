/*
 * Answers questions about the effective user's folders, GnuPG home and socket peers straight from
 * system calls, keeping nothing between calls. Both key checks resolve the home through one
 * helper, then go by file names and sizes, not contents. EnsurePrivateFolder creates first and
 * leaves the verdict to IsPrivateFolder.
 */
#include "platform/user_folder.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace platform {

uint32_t CurrentUserId() {
    return static_cast<uint32_t>(::geteuid());
}

namespace {

// The GnuPG home gpg would use: `home`, else $GNUPGHOME, else ~/.gnupg; empty when none is known.
std::string GnuPgHome(const std::string& home) {
    if (!home.empty()) {
        return home;
    }
    const char* named = std::getenv("GNUPGHOME");
    const char* user = std::getenv("HOME");
    // A variable set to nothing counts as unset, so the search moves on to HOME.
    if (named != nullptr && named[0] != '\0') {
        return named;
    }
    if (user != nullptr && user[0] != '\0') {
        return std::string(user) + "/.gnupg";
    }
    return {};
}

}  // namespace

bool GnuPgHomeHoldsNoPublicKey(const std::string& home) {
    const std::string folder = GnuPgHome(home);
    if (folder.empty()) {
        return false;
    }
    struct stat status {};
    const auto sizeOf = [&](const char* name) -> off_t {
        return ::stat((folder + "/" + name).c_str(), &status) == 0 ? status.st_size : 0;
    };
    const bool keyboxd = ::stat((folder + "/public-keys.d").c_str(), &status) == 0;
    return !keyboxd && sizeOf("pubring.kbx") <= 32 && sizeOf("pubring.gpg") == 0;
}

bool GnuPgHomeHoldsNoSecretKey(const std::string& home) {
    const std::string folder = GnuPgHome(home);
    if (folder.empty()) {
        return false;
    }
    const std::string keys = folder + "/private-keys-v1.d";
    DIR* listing = ::opendir(keys.c_str());
    if (listing == nullptr) {
        // A missing folder means no keys; a failure such as EACCES leaves the question open and
        // answers false.
        return errno == ENOENT;
    }
    bool none = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.ends_with(".key")) {
            none = false;
            break;
        }
    }
    ::closedir(listing);
    return none;
}

bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails S_ISDIR below.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    // The mask takes in the setuid, setgid and sticky bits: 02700 is refused just as 0750 is.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

bool EnsurePrivateFolder(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Made here with 0700 (the umask can only take from it); one that was there already must
    // prove itself.
    ::mkdir(path.c_str(), 0700);
    // The result of mkdir needs no test: whatever made it fail, this check decides.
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
