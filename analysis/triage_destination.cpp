/*
 * Takes a stream of written bytes, hashing and counting all it accepts but keeping only the first
 * `keep_`.
 */
#include "analysis/triage_destination.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

namespace quorlen::analysis {

TriageDestination::TriageDestination(std::size_t keep) : keep_(keep) {}

std::unique_ptr<CKV_DataSource> TriageDestination::Clone() {
    // The copy gets the limit but none of the bytes, count or hashes; failed allocation gives a
    // null pointer.
    return std::unique_ptr<CKV_DataSource>(new (std::nothrow) TriageDestination(keep_));
}

int32_t TriageDestination::Open(int32_t mode) {
    if (mode == ReadMode) {
        return -1;
    }
    if (mode == WriteMode) {
        kept_.clear();
        size_ = 0;
        md5_.Bytes();
        sha1_.Bytes();
        sha256_.Bytes();
    }
    return 0;
}

int32_t TriageDestination::Close() {
    return 0;
}

int32_t TriageDestination::Seek(int32_t, int32_t) {
    return -1;
}

int32_t TriageDestination::Write(const char* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return -1;
    }
    // The result is a signed 32-bit count, so a larger request is cut short and the caller must go
    // by the returned number.
    const uint32_t taken = std::min<uint32_t>(count, std::numeric_limits<int32_t>::max());
    const std::string_view bytes(buffer, taken);
    md5_.Update(bytes);
    sha1_.Update(bytes);
    sha256_.Update(bytes);
    // With a limit of 10 and 8 bytes kept, a write of 5 stores 2, yet `size_` grows by 5.
    if (kept_.size() < keep_) {
        kept_.append(bytes.substr(0, keep_ - kept_.size()));
    }
    size_ += taken;
    return static_cast<int32_t>(taken);
}

}  // namespace quorlen::analysis
