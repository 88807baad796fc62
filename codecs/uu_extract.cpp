// Handing out the body text around the blocks, and uudecoding one block.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/uu_encode.h"
#include "codecs/uu_format.h"
#include "foundation/result_codes.h"

using namespace quorlen;

namespace {

constexpr int32_t kBodyPieceSize = 511;
constexpr int32_t kDataLineSize = uu::kDataLineSize;

// The text a line read placed in the buffer (a NUL byte ends it).
std::string_view LineText(const char* line) {
    return {line, strnlen(line, kDataLineSize)};
}

enum class LineOutcome { kDecoded, kCountZero, kWriteFailed };

// Writes each group's bytes at once, so that a short write leaves the rest of the line out.
// Where the destination is sure to take them all, one write of the whole line ends the same.
LineOutcome WriteGroups(const uu::DecodedLine& decoded, CKV_DataSource& destination) {
    if (decoded.groups == 0) {
        return LineOutcome::kDecoded;
    }
    const uint32_t total = decoded.groupEnds[decoded.groups - 1];
    if (total <= destination.SureWriteRoom()) {
        return destination.Write(decoded.bytes, total) < static_cast<int32_t>(total)
                   ? LineOutcome::kWriteFailed
                   : LineOutcome::kDecoded;
    }
    size_t start = 0;
    for (size_t g = 0; g < decoded.groups; ++g) {
        const size_t end = decoded.groupEnds[g];
        const auto count = static_cast<int32_t>(end - start);
        if (destination.Write(decoded.bytes + start, static_cast<uint32_t>(count)) < count) {
            return LineOutcome::kWriteFailed;
        }
        start = end;
    }
    return LineOutcome::kDecoded;
}

// A line of a plain block ends in its only CR LF, so its data needs no search.
LineOutcome DecodeLine(std::string_view line, bool plain, CKV_DataSource& destination) {
    uu::DecodedLine decoded;
    if (!(plain ? uu::DecodePlainDataLine(line, decoded) : uu::DecodeDataLine(line, decoded))) {
        return LineOutcome::kCountZero;
    }
    return WriteGroups(decoded, destination);
}

bool EndsLine(std::string_view text) {
    return !text.empty() && text.back() == '\n';
}

bool IsEndLine(std::string_view line) {
    return line == "end" || line == "end\r\n";
}

// The lines of a plain block (see UUAttachment::plain), each with its CR LF, taken from the bytes
// where they lie (or read into a buffer for a source that holds none); a line that runs across
// two pieces is put together. The reading ends at a line that is not plain.
class PlainLines {
  public:
    PlainLines(CKV_DataSource& source, int64_t length) : source_(source), left_(length) {}

    // The next line; false at the end of the range, or at a line that is not plain.
    bool Next(std::string_view& line) {
        carried_.clear();
        for (;;) {
            if (bytes_.empty() && !TakePiece()) {
                return false;  // a line cut by the end of the range is not plain either
            }
            if (!carried_.empty() && carried_.back() == '\r') {
                // A CR that ended the last piece: its LF opens this one.
                if (bytes_.front() != '\n') {
                    return NotPlain();
                }
                carried_ += '\n';
                bytes_.remove_prefix(1);
                line = carried_;
                return Fits(line);
            }
            const size_t lineBreak = uu::LineBreakAt(bytes_);
            if (lineBreak < bytes_.size() && bytes_[lineBreak] != '\r') {
                return NotPlain();
            }
            if (lineBreak + 1 >= bytes_.size()) {
                carried_.append(bytes_);  // the line goes on in the next piece
                bytes_ = {};
                if (carried_.size() > kWholeLine) {
                    return NotPlain();
                }
                continue;
            }
            if (bytes_[lineBreak + 1] != '\n') {
                return NotPlain();
            }
            const size_t count = lineBreak + 2;
            if (carried_.empty()) {
                line = bytes_.substr(0, count);
            } else {
                carried_.append(bytes_.substr(0, count));
                line = carried_;
            }
            bytes_.remove_prefix(count);
            return Fits(line);
        }
    }

    // A line and its CR LF read whole into a data line's buffer.
    static constexpr size_t kWholeLine = kDataLineSize - 1;

  private:
    bool TakePiece() {
        if (left_ <= 0) {
            return false;
        }
        const auto wanted = static_cast<uint32_t>(std::min<int64_t>(left_, 1 << 16));
        if (const std::optional<std::string_view> inPlace = source_.ReadInPlace(wanted)) {
            bytes_ = *inPlace;
        } else {
            const int32_t n = source_.Read(piece_, std::min<uint32_t>(wanted, kPieceSize));
            bytes_ = std::string_view(piece_, static_cast<size_t>(std::max(n, 0)));
        }
        left_ -= static_cast<int64_t>(bytes_.size());
        if (bytes_.empty() || std::memchr(bytes_.data(), '\0', bytes_.size()) != nullptr) {
            bytes_ = {};
            left_ = 0;
            return false;
        }
        return true;
    }

    static bool Fits(std::string_view line) { return line.size() <= kWholeLine; }
    static bool NotPlain() { return false; }

    static constexpr uint32_t kPieceSize = 4096;

    CKV_DataSource& source_;
    int64_t left_;
    std::string_view bytes_;
    std::string carried_;
    char piece_[kPieceSize + 1];  // a buffer source terminates what it reads
};

}  // namespace

int32_t CKV_UUEncode::PlainBlockEnd(const UUAttachment& record) {
    // The found end is where the scan's search met "end\r\n": a block length runs 7 bytes past
    // its start.
    const int64_t end = int64_t{record.blockLength} - 7;
    const int64_t after = int64_t{record.blockStart} + end + 5;
    if (record.source != nullptr || end <= 0 || after > std::numeric_limits<int32_t>::max() ||
        decodeSource->Seek(record.blockStart, SeekFromStart) != record.blockStart) {
        return -1;
    }
    // Every line reader reads a plain block's lines alike; the first "end" line after the begin
    // line must be the found one, and the begin line one the decoder starts at.
    PlainLines lines(*decodeSource, end + 5);
    std::string_view line;
    int64_t position = 0;
    while (lines.Next(line)) {
        if (position == 0 && !uu::StartsWithBegin(line)) {
            return -1;
        }
        if (position > 0 && IsEndLine(line)) {
            return position == end ? static_cast<int32_t>(after) : -1;
        }
        position += static_cast<int64_t>(line.size());
    }
    return -1;
}

int32_t CKV_UUEncode::TextAfterBlock(int32_t blockStart) {
    if (decodeSource->Seek(blockStart, SeekFromStart) != blockStart) {
        return -1;
    }
    // Lines longer than the buffer come in pieces: only a piece that starts a line can be the
    // end line. The begin line itself is skipped.
    char line[kDataLineSize];
    bool lineStart = true;
    bool pastBegin = false;
    while (decodeSource->ReadLine(line, kDataLineSize) > 0) {
        const std::string_view text = LineText(line);
        if (pastBegin && lineStart && IsEndLine(text)) {
            return decodeSource->Seek(0, SeekFromCurrent);
        }
        lineStart = EndsLine(text);
        pastBegin = pastBegin || lineStart;
    }
    return -1;
}

int32_t CKV_UUEncode::CopyBodyText(int32_t from, int32_t to, CKV_DataSource& destination) {
    if (decodeSource->Seek(from, SeekFromStart) != from) {
        return to < 0 ? kSuccess : kOperationFailed;
    }
    char piece[kBodyPieceSize + 1];  // a buffer source terminates what it reads
    int32_t copied = 0;
    const int32_t expected = to < 0 ? -1 : to - from;
    while (expected < 0 || copied < expected) {
        const int32_t wanted =
            expected < 0 ? kBodyPieceSize : std::min(kBodyPieceSize, expected - copied);
        const int32_t n = decodeSource->Read(piece, static_cast<uint32_t>(wanted));
        if (n <= 0) {
            break;
        }
        if (destination.Write(piece, static_cast<uint32_t>(n)) < n) {
            return kFailedToWriteDataSource;
        }
        copied += n;
    }
    return expected >= 0 && copied < expected ? kOperationFailed : kSuccess;
}

int32_t CKV_UUEncode::ExtractBody(CKV_DataSource* destination, int32_t append) {
    if (decodeSource == nullptr || bodyStart == -1 || firstBegin == -1 || firstBegin < bodyStart) {
        return kOperationFailed;
    }
    if (destination == nullptr || destination->Open(append != 0 ? AppendMode : WriteMode) != 0) {
        return kFailedToOpenDataSource;
    }
    // The text is every line outside the blocks: before the first, between two and after the
    // last, as a reader of the message sees it; the blocks are the attachments.
    int32_t result = kSuccess;
    int32_t from = bodyStart;
    const int32_t count = AttachmentCount();
    for (int32_t i = 0; i < count && from >= 0 && result == kSuccess; ++i) {
        const std::optional<UUAttachment> record = Record(i);
        if (!record || record->source != nullptr || record->blockStart < from) {
            continue;  // a record not found in the source, or a begin line inside a block
        }
        result = CopyBodyText(from, record->blockStart, *destination);
        // A block found plain once (the bodies are handed out one call each) ends where the
        // scan found.
        from =
            record->plain ? record->blockStart + record->blockLength - 2 : PlainBlockEnd(*record);
        if (from >= 0) {
            records_.MarkPlain(i);
        } else {
            from = TextAfterBlock(record->blockStart);
        }
    }
    if (from >= 0 && result == kSuccess) {
        result = CopyBodyText(from, -1, *destination);
    }
    destination->Close();
    return result;
}

int32_t CKV_UUEncode::ExtractAttachment(int32_t index, CKV_DataSource* destination,
                                        int32_t append) {
    if (decodeSource == nullptr) {
        return kFailedToOpenDataSource;
    }
    const std::optional<UUAttachment> record = Record(index);
    if (!record) {
        return kIndexOutOfRange;
    }
    if (destination == nullptr || destination->Open(append != 0 ? AppendMode : WriteMode) != 0) {
        return kFailedToOpenDataSource;
    }
    if (decodeSource->Open(ReadMode) != 0) {
        destination->Close();
        return kFailedToOpenDataSource;
    }

    char line[kDataLineSize];
    std::string_view text;  // the text of the line last read
    // A plain block's lines are the ones a line reader gives, taken where they lie.
    PlainLines plainLines(*decodeSource, record->plain ? int64_t{record->blockLength} - 2 : 0);
    auto readLine = [&] {
        if (record->plain) {
            return plainLines.Next(text);
        }
        if (decodeSource->ReadLine(line, kDataLineSize) <= 0) {
            return false;
        }
        text = LineText(line);
        return true;
    };

    int32_t result = kFileFormatError;
    if (decodeSource->Seek(record->blockStart, SeekFromStart) == record->blockStart) {
        // Lines longer than the buffer come in pieces: only the first piece of a line can begin
        // it, and the pieces after a begin line's first are skipped, not decoded.
        bool foundBegin = false;
        bool lineStart = true;
        while (!foundBegin && readLine()) {
            foundBegin = lineStart && uu::StartsWithBegin(text);
            lineStart = EndsLine(text);
        }
        while (foundBegin && !lineStart && readLine()) {
            lineStart = EndsLine(text);
        }
        bool more = foundBegin && lineStart && readLine();
        // An end line right after the begin line is an empty file, as the encoder writes one.
        if (more && IsEndLine(text)) {
            result = kSuccess;
            more = false;
        }
        while (more) {
            const LineOutcome outcome = DecodeLine(text, record->plain, *destination);
            if (outcome == LineOutcome::kCountZero) {
                result = kSuccess;
                break;
            }
            if (outcome == LineOutcome::kWriteFailed) {
                // One more line is read; running out of data there counts as a format error.
                result = readLine() ? kFailedToWriteDataSource : kFileFormatError;
                break;
            }
            more = readLine();
            if (more && IsEndLine(text)) {
                result = kSuccess;
                break;
            }
        }
    }
    destination->Close();
    return result;
}
