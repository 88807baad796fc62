#include "tools/digest_destination.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace dump {

std::unique_ptr<CKV_DataSource> DigestDestination::Clone() {
    return std::unique_ptr<CKV_DataSource>(new (std::nothrow) DigestDestination());
}

int32_t DigestDestination::Open(int32_t mode) {
    if (mode == ReadMode) {
        return -1;
    }
    if (mode == WriteMode) {
        digest_.emplace(quorlen::DigestKind::Sha256);
        size_ = 0;
    }
    return 0;
}

int32_t DigestDestination::Close() {
    return 0;
}

int32_t DigestDestination::Seek(int32_t, int32_t) {
    return -1;
}

int32_t DigestDestination::Write(const char* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return -1;
    }
    // A count that the answer cannot hold is taken as far as it can.
    const uint32_t taken = std::min<uint32_t>(count, std::numeric_limits<int32_t>::max());
    if (!digest_) {
        digest_.emplace(quorlen::DigestKind::Sha256);
    }
    digest_->Update(std::string_view(buffer, taken));
    size_ += taken;
    return static_cast<int32_t>(taken);
}

std::string DigestDestination::HexDigest() {
    if (!digest_) {
        digest_.emplace(quorlen::DigestKind::Sha256);
    }
    return digest_->HexDigest();
}

// As a file destination writes a line: the text, and CR LF when it does not end a line itself.
}  // namespace dump
