// Straightforward models of the line reading and the search of the data sources, written the
// slow way (moving the read-ahead down, strstr in each window), to check the fast code against.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/text_helpers.h"

namespace quorlen::test {

// The file source's read-ahead over the bytes of a file.
class ReadAheadModel {
  public:
    // The extra byte leaves room for the terminator that the string searches need.
    ReadAheadModel(std::string file, int32_t readBufferSize)
        : file_(std::move(file)),
          buffer_(static_cast<std::size_t>(readBufferSize) + 1, '\0'),
          size_(readBufferSize) {}

    // Looks for CR LF in the bytes held, tops them up once if there is none, then hands out either
    // a whole line with its break or a piece. The size counts the terminator, although the result
    // does not.
    int32_t ReadLine(std::string& out, int32_t size) {
        char* buf = buffer_.data();
        buf[count_] = '\0';
        // The search ends at the first zero byte, so a line break behind one is not found.
        const char* crlf = count_ > 0 ? std::strstr(buf, "\r\n") : nullptr;
        if (crlf == nullptr) {
            // At most size_ - 1 bytes are held: with a size of 10 and 4 held, 5 more are wanted. A
            // full buffer wants 0 and reads nothing.
            const int32_t wanted = size_ - count_ - 1;
            const int32_t got = FileRead(buf + count_, wanted);
            if (got > 0) {
                count_ += got;
            }
            buf[count_] = '\0';
            if (count_ <= 0) {
                out.clear();
                return 0;
            }
            crlf = std::strstr(buf, "\r\n");
        }
        // The line, its two break characters and the terminator must fit: with a size of 10 the
        // break may start at offset 7 at most, as 7 + 2 + 1 is 10.
        if (crlf != nullptr && crlf - buf <= size - 3) {
            const auto line = static_cast<int32_t>(crlf - buf);
            out.assign(buf, static_cast<std::size_t>(line) + 2);
            Remove(line + 2);
            return line + 2;
        }
        // A piece may part the break: "abc\r\n" with a size of 5 gives "abc\r", and the line feed
        // stays for the next call. A zero byte at the front gives a piece of 0 and stays in the
        // buffer, so 0 does not always mean the end.
        const auto piece = static_cast<int32_t>(
            std::min<std::size_t>(static_cast<std::size_t>(size - 1), std::strlen(buf)));
        out.assign(buf, static_cast<std::size_t>(piece));
        Remove(piece);
        return piece;
    }

    // Seek(0, 1): the stream position, and the file moved back to it.
    int32_t Tell() {
        // The bytes held were read but not handed out, so they are taken off: with the file at 49
        // and 39 held, the position is 10.
        if (count_ > 0 && filePosition_ - count_ >= 0) {
            filePosition_ -= count_;
        }
        count_ = 0;
        return filePosition_;
    }

    // Read drops the read-ahead and reads from the file's own position.
    std::string Read(int32_t count) {
        // Bytes held are passed over unless Tell moved the file back first: with the file at 49
        // and 39 held, the next byte read is number 49, not 10.
        count_ = 0;
        std::string out(static_cast<std::size_t>(count), '\0');
        // The text is made at full length for FileRead to fill, then cut to what the file still
        // had.
        out.resize(static_cast<std::size_t>(FileRead(out.data(), count)));
        return out;
    }

  private:
    int32_t FileRead(char* into, int32_t wanted) {
        if (wanted <= 0) {
            return 0;
        }
        const auto available = static_cast<int32_t>(file_.size()) - filePosition_;
        const int32_t got = std::max(0, std::min(wanted, available));
        std::memcpy(into, file_.data() + filePosition_, static_cast<std::size_t>(got));
        filePosition_ += got;
        return got;
    }

    // Needs n between 0 and count_. The new terminator keeps later searches out of the stale bytes
    // behind the remaining ones.
    void Remove(int32_t n) {
        std::memmove(buffer_.data(), buffer_.data() + n, static_cast<std::size_t>(count_ - n));
        count_ -= n;
        buffer_[static_cast<std::size_t>(count_)] = '\0';
    }

    std::string file_;
    std::vector<char> buffer_;
    int32_t size_;
    int32_t count_ = 0;
    int32_t filePosition_ = 0;
};

struct FindModelResult {
    // Counted from the beginning of the data, not from the start of the search; -1 when nothing
    // was found.
    int32_t position;
    int32_t finalPosition;  // where the source stands afterwards; -1 when the seek failed
};

// The windowed search. `seekPastEnd` tells whether the source accepts a position beyond its
// data (a file does, a memory buffer does not).
inline FindModelResult ModelFind(const std::string& data, const std::string& pattern, int32_t start,
                                 int32_t caseSensitive, uint32_t limit, bool seekPastEnd) {
    constexpr int32_t kWindow = 4095;
    const auto length = static_cast<int32_t>(pattern.size());
    const auto size = static_cast<int32_t>(data.size());
    // Stops at a zero byte, as the search does, so what lies behind it cannot matter.
    auto upper = [](std::string text) {
        for (char& c : text) {
            if (c == '\0') {
                break;
            }
            c = quorlen::AsciiUpper(c);
        }
        return text;
    };
    if (length == 0 || (limit != 0 && limit < static_cast<uint32_t>(length)) || length >= 4096) {
        return {-1, -1};
    }
    const std::string wanted = caseSensitive == 0 ? upper(pattern) : pattern;
    auto seekOk = [&](int64_t to) { return to >= 0 && (seekPastEnd || to <= size); };
    if (!seekOk(start)) {
        return {-1, -1};
    }
    int64_t windowStart = start;
    for (;;) {
        const int32_t n =
            windowStart >= size
                ? 0
                : std::min<int32_t>(kWindow, size - static_cast<int32_t>(windowStart));
        std::string window =
            n > 0 ? data.substr(static_cast<std::size_t>(windowStart), static_cast<std::size_t>(n))
                  : std::string();
        // Reading a window leaves the source at its end, wherever in it the match lies.
        const auto after = static_cast<int32_t>(windowStart + n);
        if (n < length) {
            return {-1, after};
        }
        if (caseSensitive == 0) {
            window = upper(window);
        }
        const char* found = std::strstr(window.c_str(), wanted.c_str());
        if (found != nullptr) {
            const int64_t position = windowStart + (found - window.c_str());
            // The limit is a distance from the start and is inclusive: a match exactly that far
            // away still counts, and 0 means no limit.
            if (limit != 0 && static_cast<uint32_t>(position - start) > limit) {
                return {-1, after};
            }
            return {static_cast<int32_t>(position), after};
        }
        // The step below would be 0, and the loop would never end.
        if (n == length) {
            return {-1, after};
        }
        // Windows overlap by the pattern's length, so a match across an edge is seen whole in the
        // next one. With 100 bytes and a pattern of 5, the second window starts at 95, holds 5
        // bytes and ends the search.
        windowStart += n - length;
        if (!seekOk(windowStart)) {
            return {-1, -1};
        }
        // The source has been moved but not read, so it stands at the window's start.
        if (limit != 0 && static_cast<uint32_t>(windowStart - start) > limit) {
            return {-1, static_cast<int32_t>(windowStart)};
        }
    }
}

}  // namespace quorlen::test
