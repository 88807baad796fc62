// What belongs to the user who runs the process: their id, folders no other account can enter,
// and who stands at the other end of a local socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

uint32_t CurrentUserId();

// True when `path` (UTF-8) is a folder itself, not a link to one, owned by the current user and
// open to nobody else (mode 0700).
bool IsPrivateFolder(const std::string& path);

// Makes `path` a private folder when nothing stands there yet; true when it is one afterwards.
// A folder someone else made, or one open to others, is left as it is and answers false.
bool EnsurePrivateFolder(const std::string& path);

// True when the GnuPG home `home` (empty: $GNUPGHOME, else ~/.gnupg) surely holds no public
// key: no keybox with a key in it (an empty pubring.kbx is its 32-byte header), no older
// pubring.gpg with anything in it and no keyboxd database. False whenever it may hold one.
bool GnuPgHomeHoldsNoPublicKey(const std::string& home);

// True when the GnuPG home `home` (as above) surely holds no secret key: no private-keys-v1.d
// folder, or one with no key file in it. (A key on a smartcard leaves a stub file there.)
bool GnuPgHomeHoldsNoSecretKey(const std::string& home);

// The user id of the process at the other end of a connected local socket; nothing when the
// system does not tell.
std::optional<uint32_t> SocketPeerUserId(int socket);

}  // namespace platform
