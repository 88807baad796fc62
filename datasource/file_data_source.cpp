#include "datasource/file_data_source.h"

#include <string.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/text_helpers.h"

namespace {

constexpr size_t kNoMatch = std::string_view::npos;

bool EqualFolded(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (quorlen::AsciiUpper(a[i]) != quorlen::AsciiUpper(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsAsciiLetter(char c) {
    return quorlen::AsciiUpper(c) != c || (c >= 'A' && c <= 'Z');
}

#ifdef __SSE2__
// The search of FindFolded sixteen starts at a time for those where the anchor byte and a
// neighbour of it both match: an anchor that is common (the CR of every line end, the LF before
// every line) then rarely starts a comparison. True with `at` the first match from `at` on;
// false with `at` where the bytes left are too few for a block, to go on one start at a time.
bool FindPairCandidates(std::string_view bytes, std::string_view pattern, size_t anchor,
                        size_t& at) {
    const size_t partner = anchor > 0 ? anchor - 1 : anchor + 1;
    const bool letter = IsAsciiLetter(pattern[partner]);
    // A letter's two cases differ in bit 5 alone: with it set both read as the small letter.
    const __m128i fold = _mm_set1_epi8(letter ? 0x20 : 0);
    const __m128i partnerByte =
        _mm_set1_epi8(letter ? static_cast<char>(pattern[partner] | 0x20) : pattern[partner]);
    const __m128i anchorByte = _mm_set1_epi8(pattern[anchor]);
    // Every start of a block is compared whole and both loads lie inside the bytes.
    const size_t reach = std::max({anchor + 16, partner + 16, pattern.size() + 15});
    const auto load = [&bytes](size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    };
    for (; at + reach <= bytes.size(); at += 16) {
        const __m128i anchors = load(at + anchor);
        const __m128i partners = _mm_or_si128(load(at + partner), fold);
        auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(anchors, anchorByte), _mm_cmpeq_epi8(partners, partnerByte))));
        for (; found != 0; found &= found - 1) {
            const size_t candidate = at + static_cast<size_t>(__builtin_ctz(found));
            if (EqualFolded(bytes.data() + candidate, pattern.data(), pattern.size())) {
                at = candidate;
                return true;
            }
        }
    }
    return false;
}
#endif

// The first match of `pattern` at or after `from`, comparing ASCII letters without case.
size_t FindFolded(std::string_view bytes, size_t from, std::string_view pattern) {
    // A byte without a case anchors the search: it is looked for as it stands.
    size_t anchor = 0;
    while (anchor < pattern.size() && IsAsciiLetter(pattern[anchor])) {
        ++anchor;
    }
    if (anchor == pattern.size()) {
        anchor = 0;
    }
    const bool exactAnchor = !IsAsciiLetter(pattern[anchor]);
    size_t at = from;
#ifdef __SSE2__
    if (exactAnchor && pattern.size() >= 2 && FindPairCandidates(bytes, pattern, anchor, at)) {
        return at;
    }
#endif
    for (; at + pattern.size() <= bytes.size();) {
        size_t candidate = at;
        if (exactAnchor) {
            const char* hit = static_cast<const char*>(std::memchr(
                bytes.data() + at + anchor, pattern[anchor], bytes.size() - at - anchor));
            if (hit == nullptr) {
                return kNoMatch;
            }
            candidate = static_cast<size_t>(hit - bytes.data()) - anchor;
            if (candidate + pattern.size() > bytes.size()) {
                return kNoMatch;
            }
        }
        if (EqualFolded(bytes.data() + candidate, pattern.data(), pattern.size())) {
            return candidate;
        }
        at = candidate + 1;
    }
    return kNoMatch;
}

size_t FindExact(std::string_view bytes, size_t from, std::string_view pattern) {
    const void* hit =
        memmem(bytes.data() + from, bytes.size() - from, pattern.data(), pattern.size());
    return hit == nullptr ? kNoMatch
                          : static_cast<size_t>(static_cast<const char*>(hit) - bytes.data());
}

// True when the match offset lies more than `limit` bytes after the start, the distance
// compared as an unsigned 32-bit number.
bool BeyondLimit(int64_t position, int32_t start, uint32_t limit) {
    // A match exactly `limit` bytes on still counts: with start 100 and limit 50, 150 passes and
    // 151 does not.
    return limit != 0 && static_cast<uint32_t>(position - start) > limit;
}

constexpr uint32_t kReadAccess = platform::kGenericRead;
constexpr uint32_t kReadWriteAccess = platform::kGenericRead | platform::kGenericWrite;

}  // namespace

CKV_FileDataSource::CKV_FileDataSource(const char16_t* name, int32_t size)
    : readBufferSize(std::max(size, kMinReadBufferSize)) {
    if (name != nullptr) {
        const std::u16string_view view(name);
        if (view.size() < static_cast<std::size_t>(kFileNameSize)) {
            view.copy(fileName, view.size());
            fileName[view.size()] = u'\0';
        }
    }
    // Twice the read-ahead, so that a refill mostly finds room after the buffered bytes and
    // moves them down only once per buffer-ful.
    storeSize_ = 2 * static_cast<std::size_t>(readBufferSize);
    // If memory runs out the object still exists with a null buffer; Refill and FindLineEnd test
    // for that, and Clone turns it into a null result.
    readBuffer.reset(new (std::nothrow) char[storeSize_]);
    if (!readBuffer) {
        storeSize_ = 0;
    }
}

CKV_FileDataSource::CKV_FileDataSource(const char16_t* name, int32_t size,
                                       std::shared_ptr<const FileImage> image)
    : CKV_FileDataSource(name, size) {
    if (image) {
        file.UseImage(std::move(image));
    }
}

CKV_FileDataSource::~CKV_FileDataSource() {
    file.Close();
}

std::unique_ptr<CKV_DataSource> CKV_FileDataSource::Clone() {
    std::unique_ptr<CKV_FileDataSource> clone(
        new (std::nothrow) CKV_FileDataSource(fileName, readBufferSize, file.Image()));
    if (!clone || !clone->readBuffer) {
        return nullptr;
    }
    clone->widenedFromBareLf_ = widenedFromBareLf_;
    return clone;
}

int32_t CKV_FileDataSource::Open(int32_t mode) {
    if (fileName[0] == u'\0') {
        return -1;
    }
    DropReadAhead();
    switch (mode) {
        case ReadMode:
            return file.Open(fileName, kReadAccess, platform::kOpenExisting, 0);
        case WriteMode:
            // Both writing modes ask for write access, which an image refuses; a source over an
            // image opens in ReadMode only.
            return file.Open(fileName, kReadWriteAccess, platform::kCreateAlways, 0);
        case AppendMode:
            return file.Open(fileName, kReadWriteAccess, platform::kOpenAlways, 1);
        default:
            return -1;
    }
}

int32_t CKV_FileDataSource::Close() {
    file.Close();
    return 0;
}

void CKV_FileDataSource::DropReadAhead() {
    readCount = 0;
    readStart_ = 0;
    textLength_ = 0;
    crlfScanned_ = 0;
}

void CKV_FileDataSource::Consume(int32_t count) {
    readStart_ += count;
    readCount -= count;
    textLength_ -= count;
    // A consumed line reaches past the scanned part: with the CR at 10, crlfScanned_ is 10 and 12
    // bytes go, so the difference is held at 0.
    crlfScanned_ = std::max(crlfScanned_ - count, 0);
    if (readCount == 0) {
        readStart_ = 0;
    }
}

void CKV_FileDataSource::Refill() {
    const int32_t wanted = readBufferSize - readCount - 1;
    if (wanted <= 0 || !readBuffer) {
        return;
    }
    char* store = readBuffer.get();
    // With readBufferSize 100 and 30 bytes held, 69 are wanted from a store of 200, so bytes move
    // only once readStart_ passes 101.
    if (static_cast<std::size_t>(readStart_) + readCount + wanted > storeSize_) {
        std::memmove(store, store + readStart_, static_cast<std::size_t>(readCount));
        readStart_ = 0;
    }
    char* tail = store + readStart_ + readCount;
    const int32_t got = file.Read(tail, static_cast<uint32_t>(wanted));
    if (got <= 0) {
        return;
    }
    // The text ends at the first NUL byte; bytes after one are never seen by ReadLine.
    if (textLength_ == readCount) {
        // While the two counts differ, a NUL is already buffered and new bytes cannot lengthen the
        // text. If 10 bytes without a NUL are followed by a, b, NUL, c, d, textLength_ becomes 12
        // and readCount 15.
        const void* nul = std::memchr(tail, '\0', static_cast<std::size_t>(got));
        textLength_ +=
            nul != nullptr ? static_cast<int32_t>(static_cast<const char*>(nul) - tail) : got;
    }
    readCount += got;
}

int32_t CKV_FileDataSource::FindLineEnd() {
    if (!readBuffer) {
        return -1;
    }
    const char* text = readBuffer.get() + readStart_;
    int32_t from = crlfScanned_;
    while (from + 1 < textLength_) {
        // The last text byte is left out of the search so that text[at + 1] stays inside the text.
        const void* cr =
            std::memchr(text + from, '\r', static_cast<std::size_t>(textLength_ - from - 1));
        if (cr == nullptr) {
            break;
        }
        const auto at = static_cast<int32_t>(static_cast<const char*>(cr) - text);
        if (text[at + 1] == '\n') {
            crlfScanned_ = at;
            return at;
        }
        // A lone CR is part of the line: in CR CR LF the second CR is the one returned.
        from = at + 1;
    }
    // A CR as the last text byte may still meet its LF after a refill.
    crlfScanned_ = std::max(textLength_ - 1, 0);
    return -1;
}

int32_t CKV_FileDataSource::ReadLine(char* buffer, int32_t size) {
    if (buffer == nullptr) {
        return -1;
    }
    if (size <= 0) {
        return 0;
    }
    int32_t lineLength = readCount > 0 ? FindLineEnd() : -1;
    if (lineLength < 0) {
        Refill();
        if (readCount <= 0) {
            buffer[0] = '\0';
            return 0;
        }
        lineLength = FindLineEnd();
    }
    const char* text = readBuffer.get() + readStart_;
    // Three bytes go to CR, LF and the terminator, so a size of 12 takes a line of up to 9
    // characters.
    if (lineLength >= 0 && lineLength <= size - 3) {
        std::memcpy(buffer, text, static_cast<std::size_t>(lineLength));
        buffer[lineLength] = '\r';
        buffer[lineLength + 1] = '\n';
        buffer[lineLength + 2] = '\0';
        Consume(lineLength + 2);
        return lineLength + 2;
    }
    // No whole line fits: hand out a piece of the text as it stands.
    const int32_t piece = std::min(size - 1, textLength_);
    // This serves lines too long for the caller or the read-ahead, and a last line with no CR LF.
    // Once a NUL is the next byte, piece is 0 and ReadLine keeps answering 0 until the buffer is
    // dropped.
    std::memcpy(buffer, text, static_cast<std::size_t>(piece));
    buffer[piece] = '\0';
    Consume(piece);
    return piece;
}

int32_t CKV_FileDataSource::WriteLine(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    const std::size_t length = std::strlen(text);
    int32_t result = 0;
    if (length > 0) {
        result = file.Write(text, static_cast<uint32_t>(std::min<std::size_t>(length, UINT32_MAX)));
    }
    // The result counts the text alone: "abc" gives 3 when written, although a CR LF follows it. A
    // text ending in CR or LF gets nothing added, and an empty one becomes a bare line end.
    const char last = length > 0 ? text[length - 1] : '\0';
    if (last != '\r' && last != '\n') {
        file.Write("\r\n", 2);
    }
    return result;
}

int32_t CKV_FileDataSource::Read(char* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return -1;
    }
    DropReadAhead();
    return file.Read(buffer, count);
}

std::optional<std::string_view> CKV_FileDataSource::ReadInPlace(uint32_t count) {
    if (!file.ImageOpen()) {
        return std::nullopt;
    }
    DropReadAhead();
    return file.ReadInPlace(count);
}

int32_t CKV_FileDataSource::Write(const char* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return -1;
    }
    return file.Write(buffer, count);
}

int32_t CKV_FileDataSource::Seek(int32_t offset, int32_t origin) {
    if (origin == SeekFromCurrent && readCount > 0) {
        // The stream stands readCount bytes behind the file. The start of the file (0) is a
        // position like any other: the file is moved back there too.
        const int32_t filePosition = file.Seek(0, platform::kFileCurrent);
        // With the file at 500 and 120 bytes buffered the stream is at 380, so an offset of 10
        // leads to 390. A failed query gives -1 and moves nothing.
        if (filePosition >= readCount) {
            file.Seek(filePosition - readCount, platform::kFileBegin);
        }
    }
    DropReadAhead();
    return file.Seek(offset, origin);
}

int32_t CKV_FileDataSource::Find(const char* pattern, int32_t start, int32_t caseSensitive,
                                 uint32_t limit) {
    if (pattern == nullptr || !file.ImageOpen() || start < 0) {
        return CKV_DataSource::Find(pattern, start, caseSensitive, limit);
    }
    const size_t length = strnlen(pattern, kFindWindow + 1);
    if (length == 0 || length > static_cast<size_t>(kFindWindow) ||
        (limit != 0 && limit < length) || static_cast<size_t>(start) > file.Image()->Size()) {
        return CKV_DataSource::Find(pattern, start, caseSensitive, limit);
    }
    const std::string_view wanted(pattern, length);
    const auto from = static_cast<size_t>(start);
    bool sawNul = false;
    const size_t match = file.Image()->Held()
                             ? FindHeld(wanted, from, caseSensitive != 0, sawNul)
                             : FindByBlocks(wanted, from, caseSensitive != 0, limit, sawNul);
    // A NUL byte ends the text of the window it lies in, which can hide a match: there the
    // windows are read one by one.
    if (sawNul) {
        return CKV_DataSource::Find(pattern, start, caseSensitive, limit);
    }
    return FinishWindowedFind(match, length, start, limit);
}

size_t CKV_FileDataSource::FindHeld(std::string_view wanted, size_t from, bool caseSensitive,
                                    bool& sawNul) const {
    const std::string_view bytes = file.Image()->Bytes();
    const size_t match =
        caseSensitive ? FindExact(bytes, from, wanted) : FindFolded(bytes, from, wanted);
    const size_t searchedEnd = match == kNoMatch ? bytes.size() : match + wanted.size();
    sawNul = std::memchr(bytes.data() + from, '\0', searchedEnd - from) != nullptr;
    return match;
}

size_t CKV_FileDataSource::FindByBlocks(std::string_view wanted, size_t from, bool caseSensitive,
                                        uint32_t limit, bool& sawNul) {
    const FileImage& image = *file.Image();
    // The search by windows stops in the first window that starts past the limit, so a match
    // ending further on than that window could is never its answer.
    size_t end = image.Size();
    if (limit != 0) {
        end = std::min<size_t>(end, from + limit + 2 * static_cast<size_t>(kFindWindow));
    }
    if (!findBlock_) {
        findBlock_ = std::make_unique_for_overwrite<char[]>(kFindBlockSize);
    }
    // Each block repeats the last bytes of the one before but one, so that a match across two
    // blocks lies whole in the second. The first block is small and each one after twice the
    // one before: most searches (the next boundary, the next begin line) end close by.
    size_t blockSize = kFirstFindBlockSize;
    for (size_t blockStart = from; blockStart < end;) {
        const size_t count =
            image.Copy(blockStart, findBlock_.get(), std::min(blockSize, end - blockStart));
        blockSize = std::min(2 * blockSize, kFindBlockSize);
        if (count == 0) {
            return kNoMatch;  // the file changed: nothing more is read
        }
        const std::string_view block(findBlock_.get(), count);
        const size_t at =
            caseSensitive ? FindExact(block, 0, wanted) : FindFolded(block, 0, wanted);
        const size_t searchedEnd = at == kNoMatch ? count : at + wanted.size();
        if (std::memchr(block.data(), '\0', searchedEnd) != nullptr) {
            sawNul = true;
            return kNoMatch;
        }
        if (at != kNoMatch) {
            return blockStart + at;
        }
        if (blockStart + count >= end) {
            break;
        }
        blockStart += count - (wanted.size() - 1);
    }
    return kNoMatch;
}

int32_t CKV_FileDataSource::FinishWindowedFind(size_t match, size_t patternLength, int32_t start,
                                               uint32_t limit) {
    const auto size = static_cast<int64_t>(file.Image()->Size());
    const auto length = static_cast<int64_t>(patternLength);
    // Reading a window leaves the file at that window's end, while giving up after the move to the
    // next window leaves it at the new start; each exit passes the matching position.
    auto stopAt = [this](int64_t position) {
        DropReadAhead();
        file.Seek(static_cast<int32_t>(position), platform::kFileBegin);
    };
    // Each window repeats the last bytes of the one before, so a match is met in the first
    // window that holds it whole.
    int64_t windowStart = start;
    for (;;) {
        const int64_t count = std::min<int64_t>(kFindWindow, size - windowStart);
        if (count < length) {
            stopAt(windowStart + count);
            return -1;
        }
        // With a pattern of 5 bytes and start 0, the first window covers 0 to 4094. A match at
        // 4092 is cut by its end, so the second window, from 4090, reports it, and the file is
        // left at 8185 if it is that long.
        if (match != kNoMatch && static_cast<int64_t>(match) + length <= windowStart + count) {
            stopAt(windowStart + count);
            return BeyondLimit(static_cast<int64_t>(match), start, limit)
                       ? -1
                       : static_cast<int32_t>(match);
        }
        // Here the next window would start where this one does and the loop would not end. In 10
        // bytes, a missing 3-byte pattern gives windows at 0 and 7, and the second stops the
        // search.
        if (count == length) {
            stopAt(windowStart + count);
            return -1;
        }
        windowStart += count - length;
        if (BeyondLimit(windowStart, start, limit)) {
            stopAt(windowStart);
            return -1;
        }
    }
}
