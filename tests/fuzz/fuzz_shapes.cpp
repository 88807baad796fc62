// Messages of a size and shape no file of 64 KiB can have: an input that starts with "SHAPES\n"
// describes runs of bytes, each repeated many times (a header line of megabytes, hundreds of
// thousands of folded lines, begin lines or parts), and the message they spell is opened and
// read as a document window reads it, every attachment decoded. Any other input is the message
// itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "message/message.h"
#include "tests/support/recording_views.h"
#include "viewer/quorlen_doc.h"
#include "viewer_walk.h"

namespace {

constexpr std::string_view kMagic = "SHAPES\n";
// The largest message spelt: large enough for every shape that needs size, small enough for
// many runs a second.
constexpr size_t kMaxMessage = size_t{6} << 20;
// How many attachments are decoded from the front, besides the last one (whose lookup walks the
// whole list when the codec's cursor is wrong).
constexpr int32_t kDecodedFromTheFront = 200;

// Each run: a repeat count (two bytes, little-endian, plus one), a length (one byte) and that
// many bytes.
std::string Spelt(const uint8_t* data, size_t size) {
    std::string message;
    while (size >= 3 && message.size() < kMaxMessage) {
        const size_t repeats = (size_t{data[0]} | size_t{data[1]} << 8) + 1;
        const size_t length = std::min<size_t>(data[2], size - 3);
        const std::string_view piece(reinterpret_cast<const char*>(data + 3), length);
        data += 3 + length;
        size -= 3 + length;
        for (size_t i = 0; i < repeats && !piece.empty() && message.size() < kMaxMessage; ++i) {
            message.append(piece.substr(0, kMaxMessage - message.size()));
        }
    }
    return message;
}

void DecodeAttachments(CQuorlenDoc& document) {
    CKV_Encode* codec = document.message.AttachmentCodec();
    if (codec == nullptr) {
        return;
    }
    const int32_t count = codec->AttachmentCount();
    for (int32_t i = 0; i < count; ++i) {
        if (i >= kDecodedFromTheFront && i != count - 1) {
            continue;
        }
        fuzz::CountingSink sink;
        codec->ExtractAttachment(i, &sink, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.substr(0, kMagic.size()) == kMagic) {
        const std::string message = Spelt(data + kMagic.size(), size - kMagic.size());
        fuzz::WriteScratch(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    } else {
        fuzz::WriteScratch(data, size);
    }
    const std::u16string path = fuzz::ScratchFile().u16string();
    CQuorlenDoc document;
    quorlen::test::StatusRecorder status;
    if (!document.OnOpenDocument(path.c_str(), &status)) {
        return 0;
    }
    quorlen::test::TreeCounter tree;
    quorlen::test::PaneRecorder pane;
    fuzz::ShowEveryReading(document, &tree, pane, status);
    DecodeAttachments(document);
    return 0;
}
