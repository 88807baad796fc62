// Recognising a uuencoded message and indexing its "begin" ... "end" blocks.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/uu_encode.h"
#include "codecs/uu_format.h"
#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"

using namespace quorlen;

namespace {

constexpr int32_t kRecognizeLineSize = 100;
constexpr int32_t kBlockLineSize = 260;
constexpr char kHeaderEnd[] = "\r\n\r\n";
constexpr char kBeginWord[] = "begin";
constexpr char kEndLine[] = "end\r\n";
constexpr int64_t kEndLineLength = 5;
// How far past a found "begin" the search for the next one resumes.
constexpr int64_t kBeginSkip = 12;
// A block's length counts from its "begin" to two bytes past its "end\r\n".
constexpr int64_t kBlockLengthExtra = 7;
constexpr int64_t kNoNulByte = std::numeric_limits<int64_t>::max();

constexpr char kLineStartBegin[] = "\nbegin";
constexpr int32_t kBeginWordLength = sizeof(kBeginWord) - 1;

int32_t ClampToPosition(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// Position of the first NUL byte at or after `from`, or kNoNulByte.
int64_t FindFirstNulByte(CKV_DataSource& source, int32_t from) {
    if (source.Seek(from, SeekFromStart) != from) {
        return from;  // unknown: treat as if a NUL were there, which disables reuse
    }
    std::vector<char> chunk(65536 + 1);
    int64_t position = from;
    for (;;) {
        const int32_t n = source.Read(chunk.data(), 65536);
        if (n <= 0) {
            return kNoNulByte;
        }
        if (const void* nul = std::memchr(chunk.data(), '\0', static_cast<size_t>(n))) {
            return position + (static_cast<const char*>(nul) - chunk.data());
        }
        position += n;
    }
}

// Whether `wanted` lies anywhere in the source's bytes, NUL bytes and all. A source that cannot
// be read through counts as holding it, so that the caller then looks line by line.
bool HoldsBytes(CKV_DataSource& source, std::string_view wanted) {
    constexpr uint32_t kChunk = 64 * 1024;
    if (wanted.empty() || source.Seek(0, SeekFromStart) != 0) {
        return true;
    }
    const size_t keep = wanted.size() - 1;
    std::string carry;  // the last bytes before `got`, for a match across two reads
    std::vector<char> chunk;
    for (;;) {
        std::string_view got;
        if (const std::optional<std::string_view> view = source.ReadInPlace(kChunk)) {
            got = *view;
        } else {
            chunk.resize(kChunk);
            const int32_t n = source.Read(chunk.data(), kChunk);
            if (n < 0) {
                return true;
            }
            got = std::string_view(chunk.data(), static_cast<size_t>(n));
        }
        if (got.empty()) {
            return false;
        }
        std::string seam = carry;
        seam.append(got.substr(0, keep));
        if (seam.find(wanted) != std::string::npos || got.find(wanted) != std::string_view::npos) {
            return true;
        }
        carry = got.size() >= keep ? std::string(got.substr(got.size() - keep))
                                   : seam.substr(seam.size() - std::min(seam.size(), keep));
    }
}

}  // namespace

int32_t CKV_UUEncode::RecognizesSource() {
    if (decodeSource == nullptr) {
        return 0;
    }
    // A line read below can only open with "begin " where those bytes lie in the source; one
    // pass over the bytes spares most messages the reading line by line.
    if (!HoldsBytes(*decodeSource, uu::kBeginPrefix)) {
        return 0;
    }
    if (decodeSource->Seek(0, SeekFromStart) != 0) {
        return 0;
    }
    char line[kRecognizeLineSize];
    while (decodeSource->ReadLine(line, kRecognizeLineSize) > 0) {
        const std::string_view text(line, strnlen(line, kRecognizeLineSize));
        if (uu::StartsWithBegin(text)) {
            // Only the first "begin " line counts; modes 600 to 699 mark a uuencoded file.
            return uu::ParseDecimalMode(text) / 100 == 6 ? 1 : 0;
        }
    }
    return 0;
}

int32_t CKV_UUEncode::FindBlockEnd(int32_t blockStart) {
    // A search from a later start that still lies before the previous match meets that same
    // match, as long as no NUL byte (which hides the rest of a search window) lies between the
    // previous start and the end of the match. Reusing it keeps a flood of "begin" words in front
    // of one far "end" line linear instead of quadratic.
    if (lastBlockEnd_ >= 0 && lastSearchStart_ <= blockStart && blockStart <= lastBlockEnd_) {
        if (firstNulByte_ < 0) {
            firstNulByte_ = FindFirstNulByte(*decodeSource, lastSearchStart_);
        }
        if (int64_t{lastBlockEnd_} + kEndLineLength <= firstNulByte_) {
            return lastBlockEnd_;
        }
    }
    lastSearchStart_ = blockStart;
    lastBlockEnd_ = decodeSource->Find(kEndLine, blockStart, 0, 0);
    firstNulByte_ = -1;
    return lastBlockEnd_;
}

int32_t CKV_UUEncode::ScanSource(CKV_DataSource* source) {
    bodyStart = -1;
    firstBegin = -1;
    lastSearchStart_ = -1;
    lastBlockEnd_ = -1;
    firstNulByte_ = -1;
    decodeSource.reset();
    if (source == nullptr) {
        return kFailedToOpenDataSource;
    }
    decodeSource = source->Clone();
    if (decodeSource == nullptr || decodeSource->Open(ReadMode) != 0) {
        return kFailedToOpenDataSource;
    }
    if (RecognizesSource() == 0) {
        decodeSource.reset();
        return kOperationFailed;
    }

    const int32_t headerEnd = decodeSource->Find(kHeaderEnd, 0, 0, 0);
    if (headerEnd < 0) {
        return kSuccess;  // no body, so no block
    }
    bodyStart = headerEnd + 4;

    // Where the next "begin" may start; a block opens only at a line start, so the search is
    // for the line end before it.
    int32_t searchPosition = headerEnd;
    for (;;) {
        // "begin" in any letter case, where it opens a begin line, counts as a block.
        const int32_t lineEnd =
            decodeSource->Find(kLineStartBegin, std::max(searchPosition - 1, 0), 0, 0);
        if (lineEnd < 0) {
            return kSuccess;
        }
        const int32_t begin = lineEnd + 1;
        char line[kBlockLineSize] = {};
        if (decodeSource->Seek(begin, SeekFromStart) != begin ||
            decodeSource->ReadLine(line, kBlockLineSize) <= 0 ||
            !uu::IsBlockBeginLine(std::string_view(line, strnlen(line, kBlockLineSize)))) {
            searchPosition = begin + kBeginWordLength;
            continue;
        }
        if (firstBegin == -1) {
            firstBegin = begin;
        }
        const std::string_view name =
            uu::ParseBeginName(std::string_view(line, strnlen(line, kBlockLineSize)));

        const int32_t end = FindBlockEnd(begin);
        if (end < 0) {
            return kOperationFailed;  // the blocks found so far stay listed
        }

        try {
            records_.AddFound(name, begin,
                              ClampToPosition(int64_t{end} - begin + kBlockLengthExtra));
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        }

        const int64_t next = int64_t{begin} + kBeginSkip;
        if (next > std::numeric_limits<int32_t>::max()) {
            return kSuccess;  // past the largest position a source can hold
        }
        searchPosition = static_cast<int32_t>(next);
    }
}
