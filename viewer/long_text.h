// A long text kept where it lies, with an index of where each line begins: either UTF-16 text
// or a file's bytes read in a code page. Bytes are never widened as a whole: a line is decoded
// when it is asked for, with the offset of every unit it gives, so that a view can select, find
// and copy by offsets into the bytes while showing only the lines on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LongText {
  public:
    // One line as shown: its text without the line end, and for each unit of it the offset (from
    // the line's start) it was read from; `offsets` has one more entry, the offset after the last
    // unit read. A surrogate pair has its first unit's offset twice.
    struct Line {
        std::u16string text;
        std::vector<uint32_t> offsets;
    };

    LongText() : starts_{0} {}
    // `text` must stay valid and unchanged while this lives.
    static LongText OfWide(std::u16string_view text);
    // `bytes` as above, read in `codePage` (kCpAcp for the user's), which ReadsBytesIn.
    static LongText OfBytes(std::string_view bytes, uint32_t codePage);
    // True for a code page whose lines can be found by their bytes and read one at a time: one
    // that reads ASCII as ASCII and holds no NUL bytes in its text (not UTF-16, UTF-7, ISO-2022).
    static bool ReadsBytesIn(uint32_t codePage);

    bool IsBytes() const { return isBytes_; }
    // Where the text lies (for a test that it is not copied).
    const void* Data() const {
        return isBytes_ ? static_cast<const void*>(bytes_.data()) : wide_.data();
    }
    // In units of the text: bytes, or UTF-16 units.
    size_t Size() const { return isBytes_ ? bytes_.size() : wide_.size(); }
    size_t LineCount() const { return starts_.size(); }
    size_t LineStart(size_t line) const { return starts_[line]; }
    // Where the line's text ends, before its line end.
    size_t LineEnd(size_t line) const;
    // Where the next line starts (the size for the last line).
    size_t LineNext(size_t line) const;
    size_t LineOf(size_t offset) const;
    // The most units of any line, not counting its line end.
    size_t WidestLine() const { return widest_; }

    // The line as read, cut after `maxUnits` units of the text.
    Line Shown(size_t line, size_t maxUnits = SIZE_MAX) const;
    // A part of the line: the characters that begin from `from` (an offset from the line's
    // start, moved on to the next character's beginning) for `count` units of the text, the
    // offsets still from the line's start; so that a very long line is searched a window at a
    // time. A code page whose characters cannot be told from the middle (a double-byte one)
    // gives the whole line.
    Line Part(size_t line, size_t from, size_t count) const;
    // The text from `from` to `to`, line ends as they are; a NUL (which a view cannot show or a
    // clipboard carry) as U+FFFD.
    std::u16string Decode(size_t from, size_t to) const;
    // Where `offset` falls in the text as a text document holds it: Decode(0, Size()) with each
    // line end one separator (CR LF too); an offset in a line end is at its separator.
    size_t DecodedPosition(size_t offset) const;
    // False when the line cannot hold `ascii` (an ASCII text, compared ignoring ASCII case): a
    // quick test over the line's own units before it is decoded.
    bool LineMayHold(size_t line, std::string_view ascii) const;

  private:
    void IndexLines();
    void ReadBytes(std::string_view bytes, size_t maxUnits, Line& out) const;
    void ReadUtf8(std::string_view bytes, size_t maxUnits, Line& out) const;
    void ReadByCharacter(std::string_view bytes, size_t maxUnits, Line& out) const;

    bool isBytes_ = false;
    std::u16string_view wide_;
    std::string_view bytes_;
    uint32_t codePage_ = 0;
    bool utf8_ = false;
    // For a single-byte code page, the character of each byte from 0x80.
    std::vector<char16_t> highBytes_;
    std::vector<size_t> starts_;
    size_t widest_ = 0;
};
