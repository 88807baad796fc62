// Writing a message text followed by one uuencoded block per attachment.
#include <algorithm>
#include <string>
#include <string_view>

#include "codecs/codec_io.h"
#include "codecs/uu_encode.h"
#include "codecs/uu_format.h"
#include "foundation/result_codes.h"

using namespace quorlen;
using quorlen::codec_io::CopyText;
using quorlen::codec_io::WriteAll;

namespace {

constexpr int32_t kCopyPieceSize = 1000;
constexpr int32_t kBytesPerLine = 45;
constexpr char kBlankLine[] = "\r\n\r\n";
constexpr char kLineEnd[] = "\r\n";
constexpr char kEndLine[] = "end\r\n";
// Appended files are always written with this mode.
constexpr int32_t kWrittenMode = 660;
constexpr int32_t kCopyWindowStep = 1000;
constexpr int32_t kCopyWindowMax = 10000;

// The name as written on the begin line: what follows its last backslash.
std::string_view WrittenName(std::string_view full) {
    const size_t slash = full.rfind('\\');
    return slash == std::string_view::npos ? full : full.substr(slash + 1);
}

// Four characters for up to three bytes; missing bytes count as zero.
void EncodeGroup(const uint8_t* bytes, int32_t count, char out[4]) {
    const uint8_t x = bytes[0];
    const uint8_t y = count > 1 ? bytes[1] : 0;
    const uint8_t z = count > 2 ? bytes[2] : 0;
    out[0] = uu::ValueChar(static_cast<uint8_t>(x >> 2));
    out[1] = uu::ValueChar(static_cast<uint8_t>((x & 3) << 4 | y >> 4));
    out[2] = uu::ValueChar(static_cast<uint8_t>((y & 15) << 2 | z >> 6));
    out[3] = uu::ValueChar(static_cast<uint8_t>(z & 63));
}

// Writes the data lines of one file. False when a write fell short; a short count character or
// line end ends the data, a short group skips the rest of its line.
bool EncodeData(CKV_DataSource& source, CKV_DataSource& destination) {
    bool complete = true;
    uint8_t bytes[kBytesPerLine + 1];  // a buffer source terminates what it reads
    for (;;) {
        const int32_t n = source.Read(reinterpret_cast<char*>(bytes), kBytesPerLine);
        if (n <= 0) {
            return complete;
        }
        const char countChar = static_cast<char>(n % 64 + 32);
        if (!WriteAll(destination, {&countChar, 1})) {
            return false;
        }
        for (int32_t i = 0; i < n; i += 3) {
            char group[4];
            EncodeGroup(bytes + i, std::min(3, n - i), group);
            if (!WriteAll(destination, {group, 4})) {
                complete = false;
                break;
            }
        }
        if (!WriteAll(destination, kLineEnd)) {
            return false;
        }
    }
}

}  // namespace

int32_t CKV_UUEncode::EncodeAppendedRecord(const UUAttachment& record,
                                           CKV_DataSource* destination) {
    CKV_DataSource& source = *record.source;
    if (source.Open(ReadMode) != 0) {
        return kFailedToOpenDataSource;
    }
    std::string beginLine = "begin " + std::to_string(kWrittenMode) + " ";
    beginLine += WrittenName(record.name);
    beginLine += kLineEnd;
    int32_t result = kFailedToWriteDataSource;
    if (WriteAll(*destination, beginLine)) {
        const bool dataComplete = EncodeData(source, *destination);
        if (WriteAll(*destination, kEndLine) && dataComplete) {
            result = kSuccess;
        }
    }
    source.Close();
    return result;
}

int32_t CKV_UUEncode::FindCopyStart(int32_t blockStart) {
    // The last blank line that begins before the block, searched in growing windows.
    const int64_t before = int64_t{blockStart} - 4;
    for (int32_t window = kCopyWindowStep; window <= kCopyWindowMax; window += kCopyWindowStep) {
        const int32_t from =
            static_cast<int32_t>(std::max<int64_t>(0, int64_t{blockStart} - window - 4));
        int32_t remembered = -1;
        int32_t p = decodeSource->Find(kBlankLine, from, 0, kCopyWindowStep);
        while (p > 0 && p < before) {
            remembered = p;
            p = decodeSource->Find(kBlankLine, p + 4, 0, kCopyWindowStep);
        }
        if (remembered >= 0) {
            return remembered;
        }
        if (from == 0) {
            break;  // a wider window would search the same bytes again
        }
    }
    return blockStart;
}

int32_t CKV_UUEncode::CopyFoundRecord(const UUAttachment& record, CKV_DataSource* destination) {
    if (decodeSource == nullptr || record.blockLength <= 0 || record.blockStart <= 0) {
        return kOperationFailed;
    }
    if (decodeSource->Open(ReadMode) != 0) {
        return kFailedToOpenDataSource;
    }
    const int32_t start = FindCopyStart(record.blockStart);
    if (decodeSource->Seek(start, SeekFromStart) == start) {
        // Positions stay 64-bit: a block near the end of a large source must not wrap.
        int64_t remaining = int64_t{record.blockStart} + record.blockLength - start;
        char piece[kCopyPieceSize + 1];
        while (remaining > 0) {
            const int32_t wanted =
                static_cast<int32_t>(std::min<int64_t>(kCopyPieceSize, remaining));
            const int32_t n = decodeSource->Read(piece, static_cast<uint32_t>(wanted));
            if (n <= 0) {
                break;
            }
            destination->Write(piece, static_cast<uint32_t>(n));  // copied as found, unchecked
            remaining -= n;
        }
    }
    decodeSource->Close();
    return kSuccess;
}

int32_t CKV_UUEncode::EncodeMessage(CKV_DataSource* text, CKV_DataSource* destination,
                                    int32_t append) {
    if (const int32_t opened = codec_io::OpenForEncoding(text, destination, append);
        opened != kSuccess) {
        return opened;
    }

    bool textComplete = true;
    if (decodeSource == nullptr) {
        textComplete = CopyText(*text, *destination);
    }
    if (AttachmentCount() == 0) {
        return codec_io::CloseAfterCopy(*text, *destination, textComplete);
    }

    if (decodeSource == nullptr && !WriteAll(*destination, kBlankLine)) {
        textComplete = false;
    }
    int32_t result = textComplete ? kSuccess : kFailedToWriteDataSource;
    for (int32_t i = 0; i < AttachmentCount() && result == kSuccess; ++i) {
        const UUAttachment record = *Record(i);
        result = record.source != nullptr ? EncodeAppendedRecord(record, destination)
                                          : CopyFoundRecord(record, destination);
    }
    destination->Close();
    text->Close();
    return result;
}
