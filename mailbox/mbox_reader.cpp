/*
 * Splits an mbox file into its messages, one per call of Next, without holding the whole file.
 * ReadLine cuts lines from a buffer that Refill tops up, where the bytes from `begin_` to `end_`
 * are unread and `bufferOffset_` is the file position of the buffer's start. A message's end is
 * known only once the next envelope line has been read, so Hold keeps that line for the following
 * call. Open comes first, and one reader serves one file, since Open does not set the positions
 * back.
 */
#include "mailbox/mbox_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorlen::mailbox {

namespace {

// The buffer's first size; Refill doubles it for a longer line.
constexpr size_t kBlock = 64 * 1024;
constexpr std::string_view kFrom = "From ";

// Takes off one LF, then one CR, so "a\r\n", "a\n" and "a\r" all give "a".
std::string_view WithoutLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// A view with no bytes at all is not an empty line; there must be a line end to take off.
bool IsEmptyLine(std::string_view line) {
    return WithoutLineEnd(line).empty() && !line.empty();
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A time of day, "h:mm" or "hh:mm", somewhere in the text.
bool HoldsTimeOfDay(std::string_view text) {
    // The bounds keep all three neighbours inside the text: "9:05" has its colon at 1, and 1 + 2
    // is still below 4.
    for (size_t i = 1; i + 2 < text.size(); ++i) {
        if (text[i] == ':' && IsDigit(text[i - 1]) && IsDigit(text[i + 1]) &&
            IsDigit(text[i + 2])) {
            return true;
        }
    }
    return false;
}

// ">From ", ">>From ", ...: a body line a writer quoted.
bool IsQuotedFromLine(std::string_view line) {
    const size_t quotes = line.find_first_not_of('>');
    // No '>' in front means the line is not quoted, and a line of nothing but '>' has no "From "
    // to find.
    return quotes != 0 && quotes != std::string_view::npos &&
           line.substr(quotes).starts_with(kFrom);
}

}  // namespace

MboxReader::MboxReader() = default;

MboxReader::~MboxReader() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool MboxReader::IsEnvelopeLine(std::string_view line) {
    line = WithoutLineEnd(line);
    if (!line.starts_with(kFrom)) {
        return false;
    }
    const std::string_view rest = line.substr(kFrom.size());
    // An envelope sender, then a date with its time.
    const size_t sender = rest.find(' ');
    // The time is looked for only after the sender, so a sender such as "a1:23" does not pass for
    // one. "From ann Mon Jan 1 10:02" qualifies, while "From here we go" has no time and stays
    // body text.
    return !rest.empty() && rest.front() != ' ' && sender != std::string_view::npos &&
           HoldsTimeOfDay(rest.substr(sender));
}

// The first line that is not empty decides. A line cut off by the end of `head` is judged as it
// stands, so `head` should reach past the first envelope line.
bool MboxReader::LooksLikeMbox(std::string_view head) {
    while (!head.empty()) {
        const size_t end = head.find('\n');
        const std::string_view line =
            head.substr(0, end == std::string_view::npos ? head.size() : end + 1);
        if (!IsEmptyLine(line)) {
            return IsEnvelopeLine(line);
        }
        head.remove_prefix(line.size());
    }
    return false;
}

bool MboxReader::Open(const std::string& path) {
    reason_.clear();
    // Binary mode keeps offsets equal to byte positions in the file; the "e" closes the file in
    // programs started by this one.
    file_ = std::fopen(path.c_str(), "rbe");
    if (file_ == nullptr) {
        reason_ = std::strerror(errno);
        return false;
    }
    buffer_.resize(kBlock);
    return true;
}

// Moves or reallocates the buffer, so any line handed out before is no longer valid afterwards.
bool MboxReader::Refill() {
    if (atEnd_ || file_ == nullptr) {
        return false;
    }
    // Keep the unread bytes, at the front; a line longer than the buffer makes it grow.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        // Keeps `bufferOffset_ + begin_` the same file position: 0 + 60000 becomes 60000 + 0.
        bufferOffset_ += begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    // Still full after the move means that the unread bytes take up the whole buffer, so only more
    // room lets the read go on.
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);
    }
    const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += got;
    if (got == 0) {
        atEnd_ = true;
        // Nothing read means the end or an error, and ferror tells which. EIO stands in when errno
        // names no cause.
        if (std::ferror(file_) != 0) {
            reason_ = std::strerror(errno != 0 ? errno : EIO);
        }
        return false;
    }
    return true;
}

// The line is a view into the buffer, good only until the next call. It keeps its line end, so
// that offsets and lengths add up.
bool MboxReader::ReadLine(std::string_view& line, uint64_t& offset) {
    size_t searched = begin_;
    for (;;) {
        const char* start = buffer_.data() + searched;
        const void* newline = std::memchr(start, '\n', end_ - searched);
        if (newline != nullptr) {
            const size_t lineEnd =
                static_cast<size_t>(static_cast<const char*>(newline) - buffer_.data()) + 1;
            line = std::string_view(buffer_.data() + begin_, lineEnd - begin_);
            offset = bufferOffset_ + begin_;
            begin_ = lineEnd;
            return true;
        }
        // These bytes have just been searched in vain. If 536 of them move to the front, the next
        // search starts at 536 instead of going over them again.
        const size_t unsearched = end_ - begin_;
        if (!Refill()) {
            // After a read error the unfinished line is withheld rather than passed off as the
            // last one.
            if (end_ == begin_ || Failed()) {
                return false;
            }
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);  // the last line
            offset = bufferOffset_ + begin_;
            begin_ = end_;
            return true;
        }
        searched = begin_ + unsearched;  // Refill moved the unread bytes to the front
    }
}

void MboxReader::FindFirstEnvelope() {
    started_ = true;
    std::string_view line;
    uint64_t offset = 0;
    // The start of the file counts as following an empty line, so the very first line may be an
    // envelope. Anything before the first envelope is dropped.
    bool previousEmpty = true;
    while (ReadLine(line, offset)) {
        if (previousEmpty && IsEnvelopeLine(line)) {
            Hold(line, offset);
            return;
        }
        previousEmpty = IsEmptyLine(line);
    }
}

bool MboxReader::Next(std::string& bytes, MboxMessage& message) {
    bytes.clear();
    if (!started_) {
        FindFirstEnvelope();
    }
    if (!pending_ || Failed()) {
        return false;
    }
    // Cleared now, so that if no further envelope turns up the next call reports the end.
    pending_ = false;
    message.offset = pendingOffset_;
    message.envelope.swap(pendingEnvelope_);
    pendingEnvelope_.clear();
    message.number = number_++;
    uint64_t end = pendingEnd_;  // where the stored message ends so far
    // Where the last line starts in `bytes` and in the file, while it is an empty line.
    size_t lastEmptyLine = std::string::npos;
    uint64_t lastEmptyOffset = 0;
    std::string_view line;
    uint64_t offset = 0;
    while (ReadLine(line, offset)) {
        // Only an envelope line right after an empty line starts a new message; one in the middle
        // of a paragraph stays in the body.
        if (lastEmptyLine != std::string::npos && IsEnvelopeLine(line)) {
            // The empty line before an envelope separates messages and is cut from both the bytes
            // and the length. With "Hi\r\n" and "\r\n" collected, 6 bytes shrink to 4. The last
            // message has no envelope after it and keeps its final empty line.
            bytes.resize(lastEmptyLine);
            end = lastEmptyOffset;
            Hold(line, offset);
            break;
        }
        if (IsEmptyLine(line)) {
            lastEmptyLine = bytes.size();
            lastEmptyOffset = offset;
        } else {
            lastEmptyLine = std::string::npos;
        }
        // Measured before the quote is removed, because the length counts the bytes as stored.
        end = offset + line.size();
        if (IsQuotedFromLine(line)) {
            // Undoes one level of quoting: ">>From " becomes ">From ".
            line.remove_prefix(1);
        }
        bytes.append(line);
    }
    // Counted from the envelope line's start, so it is larger than `bytes`, which leaves that line
    // out.
    message.length = end - message.offset;
    return !Failed();
}

void MboxReader::Hold(std::string_view envelopeLine, uint64_t offset) {
    pending_ = true;
    pendingOffset_ = offset;
    pendingEnd_ = offset + envelopeLine.size();
    // Copied, as the view dies with the next ReadLine. Callers have checked the line with
    // IsEnvelopeLine, so it is long enough for the cut.
    pendingEnvelope_ = WithoutLineEnd(envelopeLine).substr(kFrom.size());
}

}  // namespace quorlen::mailbox
