// Line-by-line reading of the decode source for the structure scan.
#include "codecs/mime_line_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kBlockSize = 64 * 1024;

}  // namespace

MimeLineReader::MimeLineReader(CKV_DataSource& source, int32_t start, int32_t end)
    : source_(source),
      block_(std::make_unique_for_overwrite<char[]>(kBlockSize + 1)),
      position_(std::max(start, 0)),
      limit_(end) {
    ended_ = source_.Seek(position_, SeekFromStart) < 0;
}

bool MimeLineReader::Fill() {
    if (ended_) {
        return false;
    }
    uint32_t wanted = kBlockSize;
    if (limit_ >= 0) {
        wanted = static_cast<uint32_t>(std::clamp<int64_t>(limit_ - position_, 0, kBlockSize));
    }
    const int32_t count = wanted == 0 ? 0 : source_.Read(block_.get(), wanted);
    if (count <= 0) {
        ended_ = true;
        return false;
    }
    begin_ = 0;
    end_ = std::min(static_cast<size_t>(count), static_cast<size_t>(wanted));
    return true;
}

bool MimeLineReader::Next(Line& line) {
    if (begin_ == end_ && !Fill()) {
        return false;
    }
    line.start = position_;
    kept_.clear();
    bool endsInLf = false;
    char before = 0;  // the byte before the LF
    for (;;) {
        const char* from = block_.get() + begin_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
        const size_t taken = lf != nullptr ? static_cast<size_t>(lf - from) + 1 : end_ - begin_;
        if (kept_.size() < kKeptBytes) {
            kept_.append(from, std::min(taken, kKeptBytes - kept_.size()));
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
    line.breakLength = endsInLf ? (before == '\r' && line.next - line.start >= 2 ? 2 : 1) : 0;
    std::string_view text(kept_);
    // The kept bytes end with the line end unless the line was cut at the cap.
    if (endsInLf && !text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
        if (line.breakLength == 2 && !text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
    }
    line.text = text;
    return true;
}
