// Line-by-line reading of the decode source for the structure scan.
#include "codecs/mime_line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

constexpr uint32_t kBlockSize = 64 * 1024;

// The kept bytes of a line without its line end, which they hold unless the line was cut at
// the cap.
std::string_view TextOfLine(std::string_view kept, bool endsInLf, int32_t breakLength) {
    if (endsInLf && !kept.empty() && kept.back() == '\n') {
        kept.remove_suffix(1);
        if (breakLength == 2 && !kept.empty() && kept.back() == '\r') {
            kept.remove_suffix(1);
        }
    }
    return kept;
}

// The length of a line's end: 2 for CR LF, where the byte before the LF is a CR of the same
// line, 1 for a bare LF, 0 for a line the data ends in.
int32_t BreakLength(bool endsInLf, char beforeLf, int32_t lineBytes) {
    if (!endsInLf) {
        return 0;
    }
    return beforeLf == '\r' && lineBytes >= 2 ? 2 : 1;
}

}  // namespace

MimeLineReader::MimeLineReader(CKV_DataSource& source, int32_t start, int32_t end, size_t keptBytes)
    : source_(source), position_(std::max(start, 0)), limit_(end), keptBytes_(keptBytes) {
    ended_ = source_.Seek(position_, SeekFromStart) < 0;
}

bool MimeLineReader::Fill() {
    if (ended_) {
        return false;
    }
    // Bytes read in place cost no copy, so they are asked for all at once.
    const int64_t left = limit_ >= 0 ? std::max<int64_t>(limit_ - position_, 0) : INT32_MAX;
    if (left == 0) {
        ended_ = true;
        return false;
    }
    if (const std::optional<std::string_view> bytes =
            source_.ReadInPlace(static_cast<uint32_t>(left))) {
        if (bytes->empty()) {
            ended_ = true;
            return false;
        }
        block_ = bytes->data();
        begin_ = 0;
        end_ = bytes->size();
        return true;
    }
    const auto wanted = static_cast<uint32_t>(std::min<int64_t>(left, kBlockSize));
    if (!copy_) {
        copy_ = std::make_unique_for_overwrite<char[]>(kBlockSize + 1);
    }
    const int32_t count = source_.Read(copy_.get(), wanted);
    if (count <= 0) {
        ended_ = true;
        return false;
    }
    block_ = copy_.get();
    begin_ = 0;
    end_ = std::min(static_cast<size_t>(count), static_cast<size_t>(wanted));
    return true;
}

bool MimeLineReader::Next(Line& line) {
    if (begin_ == end_ && !Fill()) {
        return false;
    }
    line.start = position_;
    const char* from = block_ + begin_;
    if (const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_))) {
        // The whole line lies in the block: its text is read where it lies.
        const size_t taken = static_cast<size_t>(lf - from) + 1;
        begin_ += taken;
        position_ += static_cast<int32_t>(taken);
        line.next = position_;
        line.breakLength = BreakLength(true, lf > from ? lf[-1] : '\0', line.next - line.start);
        line.text = TextOfLine({from, std::min(taken, keptBytes_)}, true, line.breakLength);
        return true;
    }
    kept_.clear();
    bool endsInLf = false;
    char before = 0;  // the byte before the LF
    for (;;) {
        from = block_ + begin_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
        const size_t taken = lf != nullptr ? static_cast<size_t>(lf - from) + 1 : end_ - begin_;
        if (kept_.size() < keptBytes_) {
            kept_.append(from, std::min(taken, keptBytes_ - kept_.size()));
        }
        begin_ += taken;
        position_ += static_cast<int32_t>(taken);
        if (lf != nullptr) {
            endsInLf = true;
            if (lf > from) {
                before = lf[-1];
            }
            break;
        }
        before = from[taken - 1];
        if (!Fill()) {
            break;
        }
    }
    line.next = position_;
    line.breakLength = BreakLength(endsInLf, before, line.next - line.start);
    line.text = TextOfLine(kept_, endsInLf, line.breakLength);
    return true;
}

int32_t MimeLineReader::SkipLinesNotBeginningWith(std::string_view prefix) {
    const char* from = block_ + begin_;
    const char* const stop = block_ + end_;
    const auto held = static_cast<size_t>(stop - from);
    // The line ahead is looked at where it begins: one that may begin with the prefix, or whose
    // start is not all read yet, is left to Next.
    if (prefix.empty() || held < prefix.size() || std::string_view(from, prefix.size()) == prefix) {
        return -1;
    }
    // The lines go up to the first line end that the prefix follows (or may follow, where the
    // bytes read so far end), found by the prefix's first byte, which a body of base64 never
    // holds; without one, up to the last line end read.
    const char* lf = nullptr;
    for (const char* at = from + 1; at < stop; ++at) {
        at = static_cast<const char*>(std::memchr(at, prefix[0], static_cast<size_t>(stop - at)));
        if (at == nullptr) {
            break;
        }
        const auto left = static_cast<size_t>(stop - at);
        if (at[-1] == '\n' &&
            (left < prefix.size() || std::string_view(at, prefix.size()) == prefix)) {
            lf = at - 1;
            break;
        }
    }
    if (lf == nullptr) {
        lf = static_cast<const char*>(::memrchr(from, '\n', held));
    }
    if (lf == nullptr) {
        return -1;
    }
    const size_t taken = static_cast<size_t>(lf - from) + 1;
    begin_ += taken;
    position_ += static_cast<int32_t>(taken);
    // A CR before the LF belongs to the same line (the LF did not end the one before).
    return lf > from && lf[-1] == '\r' ? 2 : 1;
}
