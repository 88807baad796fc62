// The lines after the first of a folded header field, kept together with the field's record: a
// field folded over many lines costs a few bytes a line, not a record a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HeaderField;

class FoldedLines {
  public:
    FoldedLines();
    FoldedLines(const FoldedLines&) = delete;
    FoldedLines& operator=(const FoldedLines&) = delete;
    ~FoldedLines();

    std::size_t Count() const { return ends_.size(); }
    // Line `k` (from 0, the field's second line) as stored, without its line end; a folded
    // line's value is the whole line.
    std::string_view Line(std::size_t k) const;
    // The value of line `k`: the line, or the text it was decoded into.
    const char* Value(std::size_t k) const;
    bool ValueIsUtf8(std::size_t k) const;
    // Adds a line after the others; throws std::bad_alloc when memory or offsets run out.
    void Append(std::string_view line);
    // A record of line `k` alone, as the queries that answer one record per line hand out: made
    // when first asked for, under the name and type of `field`, and from then on the line's own
    // (a value decoded in place is decoded there). It lives as long as these lines.
    HeaderField& Record(std::size_t k, const HeaderField& field);
    // The record of line `k` when one was made, else null.
    HeaderField* MadeRecord(std::size_t k) const;

  private:
    std::size_t Start(std::size_t k) const { return k == 0 ? 0 : ends_[k - 1] + 1; }

    std::string text_;            // the lines, each followed by a NUL: a value is a C text
    std::vector<uint32_t> ends_;  // where each line ends in text_
    // Records made for single lines, by line, ascending: few, as only a per-line query or a
    // line holding encoded words needs one.
    std::vector<std::pair<uint32_t, std::unique_ptr<HeaderField>>> records_;
};
