/*
 * Builds the per-attachment entries by running each decode into a destination that stores nothing.
 * Read asks At for index 0, 1, 2 and so on. At looks the attachment up, copies its name and type,
 * then has it written to a CountingDestination, from which size and digest are taken afterwards.
 * ReadableSize stands apart and only formats a number.
 */
#include "viewer/attachment_summary.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "codecs/encode.h"
#include "datasource/write_only_destination.h"
#include "foundation/digest.h"
#include "foundation/result_codes.h"
#include "foundation/utf8.h"
#include "mail/message.h"

namespace {

// Counts what the decoder writes and, when asked, hashes it; the bytes themselves go nowhere.
class CountingDestination : public WriteOnlyDestination {
  public:
    explicit CountingDestination(bool digest) {
        if (digest) {
            digest_.emplace(quorlen::DigestKind::Sha256);
        }
    }

    std::unique_ptr<CKV_DataSource> Clone() override { return nullptr; }
    int32_t Open(int32_t mode) override {
        if (mode == ReadMode) {
            return -1;
        }
        // Opening for writing restarts both count and digest, so a repeated open does not add to
        // the earlier bytes. Other modes but reading succeed and leave both running.
        if (mode == WriteMode) {
            size_ = 0;
            if (digest_) {
                digest_->HexDigest();  // starts afresh
            }
        }
        return 0;
    }
    int32_t Close() override { return 0; }
    int32_t Write(const char* buffer, uint32_t count) override {
        if (digest_ && count > 0) {
            digest_->Update(std::string_view(buffer, count));
        }
        size_ += count;
        return static_cast<int32_t>(count);
    }
    // Refused because a running count and hash cannot go back over bytes already taken.
    int32_t Seek(int32_t /*offset*/, int32_t /*origin*/) override { return -1; }

    int64_t Size() const { return size_; }
    std::string HexDigest() { return digest_ ? digest_->HexDigest() : std::string(); }

  private:
    std::optional<quorlen::Digest> digest_;
    int64_t size_ = 0;
};

}  // namespace

std::vector<AttachmentSummary> AttachmentSummary::Read(CKV_Msg& message, bool digests) {
    std::vector<AttachmentSummary> entries;
    // Ends at the first index that has no attachment. A failed decode still gives an entry, so it
    // does not cut the list short.
    for (int32_t i = 0; std::optional<AttachmentSummary> entry = At(message, i, digests); ++i) {
        entries.push_back(std::move(*entry));
    }
    return entries;
}

int32_t AttachmentSummary::Count(const CKV_Msg& message) {
    CKV_Encode* codec = message.AttachmentCodec();
    return codec != nullptr ? std::max<int32_t>(0, codec->AttachmentCount()) : 0;
}

std::optional<AttachmentSummary> AttachmentSummary::At(CKV_Msg& message, int32_t index,
                                                       bool digests) {
    const std::optional<quorlen::Attachment> attachment = quorlen::AttachmentAt(message, index);
    if (!attachment) {
        return std::nullopt;
    }
    AttachmentSummary entry;
    entry.index = attachment->Index();
    entry.name = attachment->WideName();
    quorlen::FromUtf8(attachment->Type(), entry.type);
    CountingDestination destination(digests);
    // On failure the partial count is dropped: size stays -1, which ReadableSize words as "unknown
    // size".
    if (attachment->WriteTo(destination) == quorlen::kSuccess) {
        entry.size = destination.Size();
        entry.sha256 = destination.HexDigest();
    }
    return entry;
}

std::string AttachmentSummary::ReadableSize(int64_t bytes) {
    if (bytes < 0) {
        return "unknown size";
    }
    if (bytes < 1024) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // 12582912 bytes start as 12288 KB and one more division gives "12 MB". The bound on unit
    // keeps the index inside units, so 2048 TB stays in TB.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    // One decimal below ten, where it still tells sizes apart.
    std::snprintf(text, sizeof text, value < 10.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}
