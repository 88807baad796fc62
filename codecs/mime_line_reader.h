// Reads a scanned message line by line from a position of the codec's decode source, in large
// blocks. Lines end at LF (a CR before it belongs to the line end); a line's text is kept only
// up to a cap, so a message without line ends costs one block of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "datasource/data_source.h"

class MimeLineReader {
  public:
    // The first bytes of each line that are kept: more than any header line needs.
    static constexpr size_t kKeptBytes = 16 * 1024;

    struct Line {
        int32_t start = 0;        // position of the line's first byte
        int32_t next = 0;         // position after its line end
        int32_t breakLength = 0;  // 2 for CR LF, 1 for LF, 0 at the end of the data
        std::string_view text;    // the kept bytes, without the line end
    };

    // Every byte of each line is kept: for a reader that needs lines whole, whatever their
    // length (memory then grows with the longest line).
    static constexpr size_t kWholeLines = SIZE_MAX;

    // Reads `source` (already open) from `start` up to `end` (exclusive; -1 for the end),
    // keeping the first `keptBytes` of each line.
    MimeLineReader(CKV_DataSource& source, int32_t start, int32_t end = -1,
                   size_t keptBytes = kKeptBytes);

    // The next line; false at the end.
    bool Next(Line& line);
    // Passes over the whole lines ahead that do not begin with `prefix`, as
    // far as the bytes read so far go, for a caller that looks at no other line: the lines
    // Next then gives are those it would have given after these. Answers the break length of
    // the last line passed over, -1 when none was.
    int32_t SkipLinesNotBeginningWith(std::string_view prefix);
    // The position of the next line.
    int32_t Position() const { return position_; }

  private:
    bool Fill();

    CKV_DataSource& source_;
    // The bytes read: the source's own where it holds them in one piece, else copied in.
    const char* block_ = nullptr;
    std::unique_ptr<char[]> copy_;  // made on the first copying read
    size_t begin_ = 0;              // next unread byte of the block
    size_t end_ = 0;                // bytes held in the block
    int32_t position_;              // position of block_[begin_]
    int32_t limit_;                 // -1 for none
    bool ended_ = false;
    size_t keptBytes_;
    std::string kept_;
};
