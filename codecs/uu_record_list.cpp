#include "codecs/uu_record_list.h"

#include <algorithm>
#include <limits>
#include <new>

#include "datasource/data_source.h"

namespace quorlen::codecs {

uint32_t UuRecordList::KeepName(std::string_view name, uint16_t& length) {
    name = name.substr(0, std::min(name.find('\0'), UUAttachment::kMaxNameLength));
    if (names_.size() + name.size() > std::numeric_limits<uint32_t>::max()) {
        throw std::bad_alloc();
    }
    const auto start = static_cast<uint32_t>(names_.size());
    names_.append(name);
    length = static_cast<uint16_t>(name.size());
    return start;
}

void UuRecordList::AddFound(std::string_view name, int32_t blockStart, int32_t blockLength) {
    Packed record;
    record.blockStartOrEntry = blockStart;
    record.blockLength = blockLength;
    const size_t namesBefore = names_.size();
    record.nameStart = KeepName(name, record.nameLength);
    try {
        records_.push_back(record);
    } catch (...) {
        names_.resize(namesBefore);
        throw;
    }
}

void UuRecordList::AddAppended(std::unique_ptr<CKV_DataSource> source, int32_t size,
                               std::string_view name) {
    if (appended_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::bad_alloc();
    }
    Packed record;
    record.appended = true;
    record.blockStartOrEntry = static_cast<int32_t>(appended_.size());
    const size_t namesBefore = names_.size();
    record.nameStart = KeepName(name, record.nameLength);
    try {
        records_.reserve(records_.size() + 1);
        appended_.push_back(Appended{std::move(source), size});
    } catch (...) {
        names_.resize(namesBefore);
        throw;
    }
    records_.push_back(record);  // room made above
}

std::optional<UUAttachment> UuRecordList::At(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= records_.size()) {
        return std::nullopt;
    }
    const Packed& record = records_[static_cast<size_t>(index)];
    UUAttachment view;
    view.name = std::string_view(names_).substr(record.nameStart, record.nameLength);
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
    std::vector<Packed>().swap(records_);
    std::string().swap(names_);
    std::vector<Appended>().swap(appended_);
}

}  // namespace quorlen::codecs
