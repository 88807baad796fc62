// A destination that keeps no bytes: it counts what an attachment decodes to and takes its
// SHA-256 digest, so the JSON form can describe attachments without writing them anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "datasource/write_only_destination.h"
#include "foundation/digest.h"

namespace dump {

class DigestDestination : public WriteOnlyDestination {
  public:
    std::unique_ptr<CKV_DataSource> Clone() override;
    // Opening for writing starts a new count and digest; reading is refused.
    int32_t Open(int32_t mode) override;
    int32_t Close() override;
    int32_t Write(const char* buffer, uint32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;

    uint64_t Size() const { return size_; }
    // The digest of what was written since the last Open.
    std::string HexDigest();

  private:
    // Made afresh by each Open, so that every attachment gets a digest of its own.
    std::optional<quorlen::Digest> digest_;
    uint64_t size_ = 0;
};

}  // namespace dump
