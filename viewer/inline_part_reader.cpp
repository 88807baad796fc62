/*
 * Decodes one attachment into memory by giving the codec a destination that stores bytes instead
 * of writing a file. Read finds the part by its Content-ID, lets the codec write into a
 * MemoryDestination and takes the string out of it. Going over the limit makes the writes fail,
 * and Read then returns nothing instead of a cut part.
 */
#include "viewer/inline_part_reader.h"

#include <algorithm>
#include <new>

#include "codecs/mime_encode.h"
#include "datasource/data_source.h"
#include "foundation/result_codes.h"

namespace {

// Keeps what the decoder writes, up to a limit; past it every write fails.
class MemoryDestination : public CKV_DataSource {
  public:
    explicit MemoryDestination(size_t limit) : limit_(limit) {}

    std::string bytes;
    bool overflowed = false;

    std::unique_ptr<CKV_DataSource> Clone() override { return nullptr; }
    int32_t Open(int32_t mode) override {
        if (mode == ReadMode) {
            return -1;
        }
        // Only WriteMode starts afresh; other writing modes keep the bytes already there.
        if (mode == WriteMode) {
            bytes.clear();
        }
        return 0;
    }
    int32_t Close() override { return overflowed ? -1 : 0; }
    int32_t ReadLine(char* buffer, int32_t size) override {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    int32_t WriteLine(const char* text) override {
        const std::string_view line = text == nullptr ? std::string_view() : text;
        if (!Append(line) || (!line.ends_with("\r\n") && !Append("\r\n"))) {
            return -1;
        }
        // The count leaves out a line end added here.
        return static_cast<int32_t>(line.size());
    }
    int32_t Read(char* /*buffer*/, uint32_t /*count*/) override { return -1; }
    int32_t Write(const char* buffer, uint32_t count) override {
        return Append(std::string_view(buffer, count)) ? static_cast<int32_t>(count) : -1;
    }
    int32_t Seek(int32_t /*offset*/, int32_t /*origin*/) override { return -1; }

  private:
    bool Append(std::string_view text) {
        // The subtraction cannot go below zero. With a limit of 10 and 8 bytes held, 2 more fit
        // and 3 do not. Once set, the flag also refuses smaller writes that would fit, so the
        // bytes never have a gap.
        if (overflowed || text.size() > limit_ - std::min(limit_, bytes.size())) {
            overflowed = true;
            return false;
        }
        try {
            bytes.append(text);
        } catch (const std::bad_alloc&) {
            overflowed = true;
            return false;
        }
        return true;
    }

    size_t limit_;
};

}  // namespace

std::optional<std::string> InlinePartReader::Read(CKV_Msg& message, std::string_view contentId) {
    // The cast gives null for another kind of codec, and also when there is none.
    auto* codec = dynamic_cast<CKV_MimeEncode*>(message.AttachmentCodec());
    if (codec == nullptr) {
        return std::nullopt;
    }
    const int32_t index = codec->FindContentId(contentId);
    if (index < 0) {
        return std::nullopt;
    }
    MemoryDestination destination(kMaxPartBytes);
    if (codec->ExtractAttachment(index, &destination, 0) != quorlen::kSuccess ||
        destination.overflowed) {
        return std::nullopt;
    }
    // A member is not moved implicitly on return; without std::move up to 32 MB would be copied.
    return std::move(destination.bytes);
}
