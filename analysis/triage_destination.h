// Where an attachment is decoded to for triage: its size and MD5, SHA-1 and SHA-256 digests over
// every byte, and its first bytes kept for type sniffing and link finding, so that a large
// attachment never stands whole in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "datasource/write_only_destination.h"
#include "foundation/digest.h"

namespace quorlen::analysis {

class TriageDestination : public WriteOnlyDestination {
  public:
    explicit TriageDestination(std::size_t keep);

    std::unique_ptr<CKV_DataSource> Clone() override;
    // Opening for writing starts afresh; reading is refused.
    int32_t Open(int32_t mode) override;
    int32_t Close() override;
    int32_t Write(const char* buffer, uint32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;

    uint64_t Size() const { return size_; }
    // The first bytes written, up to the size given at construction.
    const std::string& Kept() const { return kept_; }
    // The bytes kept, handed over: the destination keeps none after.
    std::string TakeKept() { return std::move(kept_); }
    // The digests of what was written since the last Open (once each).
    std::string Md5() { return md5_.HexDigest(); }
    std::string Sha1() { return sha1_.HexDigest(); }
    std::string Sha256() { return sha256_.HexDigest(); }

  private:
    std::size_t keep_;
    std::string kept_;
    uint64_t size_ = 0;
    Digest md5_{DigestKind::Md5};
    Digest sha1_{DigestKind::Sha1};
    Digest sha256_{DigestKind::Sha256};
};

}  // namespace quorlen::analysis
