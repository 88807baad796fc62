// Handing out the body text before the first block, and uudecoding one block.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "codecs/uu_encode.h"
#include "codecs/uu_format.h"
#include "foundation/result_codes.h"

using namespace quorlen;

namespace {

constexpr int32_t kBodyPieceSize = 511;
constexpr int32_t kDataLineSize = 100;

// The text a line read placed in the buffer (a NUL byte ends it).
std::string_view LineText(const char* line) {
    return {line, strnlen(line, kDataLineSize)};
}

// The data characters of a line: what precedes its line end.
std::string_view DataCharacters(std::string_view line) {
    size_t end = line.size();
    for (const char lineEnd : {'\r', '\n'}) {
        const void* found = std::memchr(line.data(), lineEnd, end);
        if (found != nullptr) {
            end = static_cast<size_t>(static_cast<const char*>(found) - line.data());
        }
    }
    return line.substr(0, end);
}

enum class LineOutcome { kDecoded, kCountZero, kWriteFailed };

// The bytes of one data line and where each group's bytes end.
struct DecodedLine {
    char bytes[kDataLineSize];
    uint8_t groupEnds[kDataLineSize / 4 + 1];
    size_t groups = 0;
};

// Decodes the groups of a line's data characters. A line shorter than its count character
// announces gives only the bytes its characters fully carry.
void DecodeGroups(std::string_view data, int32_t remaining, DecodedLine& decoded) {
    size_t size = 0;
    size_t i = 0;
    // Whole groups first: four characters present and three bytes still announced.
    // A line holds at most 99 characters, so the groups always fit; the bound says so.
    constexpr size_t kMaxGroups = sizeof decoded.groupEnds;
    for (; remaining >= 3 && i + 4 <= data.size() && decoded.groups < kMaxGroups;
         i += 4, remaining -= 3) {
        const auto* c = reinterpret_cast<const unsigned char*>(data.data() + i);
        const uint8_t v0 = uu::CharValue(c[0]);
        const uint8_t v1 = uu::CharValue(c[1]);
        const uint8_t v2 = uu::CharValue(c[2]);
        const uint8_t v3 = uu::CharValue(c[3]);
        decoded.bytes[size] = static_cast<char>(v0 << 2 | v1 >> 4);
        decoded.bytes[size + 1] = static_cast<char>(v1 << 4 | v2 >> 2);
        decoded.bytes[size + 2] = static_cast<char>(v2 << 6 | v3);
        size += 3;
        decoded.groupEnds[decoded.groups++] = static_cast<uint8_t>(size);
    }
    for (; remaining > 0 && i + 1 < data.size() && decoded.groups < kMaxGroups;
         i += 4, remaining -= 3) {
        const size_t present = std::min<size_t>(4, data.size() - i);
        uint8_t v[4] = {};
        for (size_t k = 0; k < present && k < sizeof v; ++k) {
            v[k] = uu::CharValue(static_cast<unsigned char>(data[i + k]));
        }
        const char group[3] = {
            static_cast<char>(v[0] << 2 | v[1] >> 4),
            static_cast<char>(v[1] << 4 | v[2] >> 2),
            static_cast<char>(v[2] << 6 | v[3]),
        };
        const int32_t count = std::min<int32_t>({remaining, 3, static_cast<int32_t>(present) - 1});
        std::memcpy(decoded.bytes + size, group, static_cast<size_t>(count));
        size += static_cast<size_t>(count);
        decoded.groupEnds[decoded.groups++] = static_cast<uint8_t>(size);
    }
}

// Writes each group's bytes at once, so that a short write leaves the rest of the line out.
// Where the destination is sure to take them all, one write of the whole line ends the same.
LineOutcome WriteGroups(const DecodedLine& decoded, CKV_DataSource& destination) {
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

LineOutcome DecodeLine(std::string_view line, CKV_DataSource& destination) {
    if (line.empty()) {
        return LineOutcome::kDecoded;
    }
    const int32_t remaining = uu::CharValue(static_cast<unsigned char>(line.front()));
    if (remaining == 0) {
        return LineOutcome::kCountZero;
    }
    DecodedLine decoded;
    DecodeGroups(DataCharacters(line.substr(1)), remaining, decoded);
    return WriteGroups(decoded, destination);
}

bool EndsLine(std::string_view text) {
    return !text.empty() && text.back() == '\n';
}

bool IsEndLine(std::string_view line) {
    return line == "end" || line == "end\r\n";
}

}  // namespace

int32_t CKV_UUEncode::ExtractBody(CKV_DataSource* destination, int32_t append) {
    if (decodeSource == nullptr || bodyStart == -1 || firstBegin == -1 || firstBegin < bodyStart) {
        return kOperationFailed;
    }
    if (destination == nullptr || destination->Open(append != 0 ? AppendMode : WriteMode) != 0) {
        return kFailedToOpenDataSource;
    }
    const int32_t expected = firstBegin - bodyStart;
    int32_t copied = 0;
    bool writeFellShort = false;
    if (decodeSource->Seek(bodyStart, SeekFromStart) == bodyStart) {
        char piece[kBodyPieceSize + 1];  // a buffer source terminates what it reads
        while (copied < expected) {
            const int32_t wanted = std::min(kBodyPieceSize, expected - copied);
            const int32_t n = decodeSource->Read(piece, static_cast<uint32_t>(wanted));
            if (n <= 0) {
                break;
            }
            if (destination->Write(piece, static_cast<uint32_t>(n)) < n) {
                writeFellShort = true;
                break;
            }
            copied += n;
        }
    }
    destination->Close();
    if (writeFellShort) {
        return kFailedToWriteDataSource;
    }
    return copied < expected ? kOperationFailed : kSuccess;
}

int32_t CKV_UUEncode::ExtractAttachment(int32_t index, CKV_DataSource* destination,
                                        int32_t append) {
    if (decodeSource == nullptr) {
        return kFailedToOpenDataSource;
    }
    const UUAttachment* record = RecordAt(index);
    if (record == nullptr) {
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
    auto readLine = [&] {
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
            const LineOutcome outcome = DecodeLine(text, *destination);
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
