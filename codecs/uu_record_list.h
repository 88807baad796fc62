// The attachment records of the uuencode codec, kept compact: a message may list hundreds of
// thousands of one-line files, so a record found in the source is 16 bytes and its name lies in
// blocks of text shared by all records; nothing per record is on the heap. Records and names
// grow by blocks, never by moving what is held: a vector doubling its room kept twice the
// records' size, and the room it left behind stays with the process.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class CKV_DataSource;

// One record as the list hands it out; `name` and `source` stay valid until the list changes.
struct UUAttachment {
    static constexpr size_t kMaxNameLength = 260;

    std::string_view name;
    CKV_DataSource* source = nullptr;  // appended records only
    int32_t size = 0;                  // appended records: the source's length
    int32_t blockStart = 0;            // found records: where the "begin" line starts
    int32_t blockLength = 0;           // found records: to two bytes past the "end" line
    // Found records: the lines from the begin line to the end line are plain (each ends in CR
    // LF, fits a data line and holds no other CR or LF, no NUL byte), so they may be read in
    // place rather than line by line.
    bool plain = false;
};

namespace quorlen::codecs {

class UuRecordList {
  public:
    // The name is cut at its first NUL byte and to UUAttachment::kMaxNameLength bytes. Both
    // throw std::bad_alloc when memory runs out; the list then stays as it was.
    void AddFound(std::string_view name, int32_t blockStart, int32_t blockLength);
    void AddAppended(std::unique_ptr<CKV_DataSource> source, int32_t size, std::string_view name);

    // Marks a found record plain (see UUAttachment::plain).
    void MarkPlain(int32_t index);

    int32_t Count() const { return static_cast<int32_t>(records_.size()); }
    // The record at a 0-based index, or nothing.
    std::optional<UUAttachment> At(int32_t index) const;
    void Clear();

  private:
    struct Packed {
        // Found: the block's start. Appended: the index of its entry in appended_.
        int32_t blockStartOrEntry = 0;
        int32_t blockLength = 0;
        uint32_t nameStart = 0;
        uint16_t nameLength = 0;
        bool appended = false;
        bool plain = false;
    };
    struct Appended {
        std::unique_ptr<CKV_DataSource> source;
        int32_t size = 0;
    };
    static_assert(sizeof(Packed) == 16);

    // Where a kept name starts: its block above the low 16 bits, its offset in them.
    uint32_t KeepName(std::string_view name, uint16_t& length);
    static constexpr size_t kNameBlock = size_t{1} << 16;

    std::deque<Packed> records_;
    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    size_t lastBlockUsed_ = kNameBlock;  // bytes taken in the last name block
    std::vector<Appended> appended_;
};

}  // namespace quorlen::codecs
