/*
 * Stores attachment records as fixed-size entries whose names are packed into shared text blocks.
 * Both ways of adding a record store the name first and push the record last, so a failed
 * allocation leaves the visible list unchanged. Lookup rebuilds a view that borrows the name text
 * and the source pointer, both still owned by the list.
 */
#include "codecs/uu_record_list.h"

#include <algorithm>
#include <limits>
#include <new>

#include "datasource/data_source.h"

namespace quorlen::codecs {

uint32_t UuRecordList::KeepName(std::string_view name, uint16_t& length) {
    name = name.substr(0, std::min(name.find('\0'), UUAttachment::kMaxNameLength));
    length = static_cast<uint16_t>(name.size());
    if (name.empty()) {
        return 0;  // read back without a block
    }
    // A name never straddles two blocks. The counter starts at kNameBlock, so the first non-empty
    // name also lands here and allocates.
    if (lastBlockUsed_ + name.size() > kNameBlock) {
        // The block index must fit in 16 bits: with 65536 blocks held, the next index would be
        // 65536.
        if (nameBlocks_.size() > std::numeric_limits<uint16_t>::max()) {
            throw std::bad_alloc();
        }
        nameBlocks_.push_back(std::make_unique_for_overwrite<char[]>(kNameBlock));
        lastBlockUsed_ = 0;
    }
    std::copy(name.begin(), name.end(), nameBlocks_.back().get() + lastBlockUsed_);
    // Block 2 at offset 10 gives 2 << 16 | 10 = 131082. The offset fits its 16 bits because a
    // non-empty name ends at 65536 at the latest.
    const auto start = static_cast<uint32_t>((nameBlocks_.size() - 1) << 16 | lastBlockUsed_);
    lastBlockUsed_ += name.size();
    return start;
}

void UuRecordList::AddFound(std::string_view name, int32_t blockStart, int32_t blockLength) {
    Packed record;
    record.blockStartOrEntry = blockStart;
    record.blockLength = blockLength;
    record.nameStart = KeepName(name, record.nameLength);
    records_.push_back(record);  // a name kept for a record that failed is only unused room
}

void UuRecordList::AddAppended(std::unique_ptr<CKV_DataSource> source, int32_t size,
                               std::string_view name) {
    if (appended_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::bad_alloc();
    }
    Packed record;
    record.appended = true;
    // Taken before the push below, so it is the index the new entry will get.
    record.blockStartOrEntry = static_cast<int32_t>(appended_.size());
    record.nameStart = KeepName(name, record.nameLength);
    appended_.push_back(Appended{std::move(source), size});
    try {
        records_.push_back(record);
    } catch (...) {
        // Drops the entry no record refers to, destroying its source.
        appended_.pop_back();
        throw;
    }
}

std::optional<UUAttachment> UuRecordList::At(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= records_.size()) {
        return std::nullopt;
    }
    const Packed& record = records_[static_cast<size_t>(index)];
    UUAttachment view;
    if (record.nameLength > 0) {
        view.name = std::string_view(
            nameBlocks_[record.nameStart >> 16].get() + (record.nameStart & 0xFFFF),
            record.nameLength);
    }
    if (record.appended) {
        const Appended& entry = appended_[static_cast<size_t>(record.blockStartOrEntry)];
        view.source = entry.source.get();
        view.size = entry.size;
    } else {
        view.blockStart = record.blockStartOrEntry;
        view.blockLength = record.blockLength;
        view.plain = record.plain;
    }
    return view;
}

void UuRecordList::MarkPlain(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < records_.size() &&
        !records_[static_cast<size_t>(index)].appended) {
        records_[static_cast<size_t>(index)].plain = true;
    }
}

void UuRecordList::Clear() {
    // Released, not kept: a list of hundreds of thousands of records is not held past its
    // message.
    std::deque<Packed>().swap(records_);
    std::vector<std::unique_ptr<char[]>>().swap(nameBlocks_);
    // Must go with the emptied blocks: a lower value would make KeepName call back() on an empty
    // vector.
    lastBlockUsed_ = kNameBlock;
    std::vector<Appended>().swap(appended_);
}

}  // namespace quorlen::codecs
