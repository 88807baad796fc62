// Index and count lookups over a codec's singly linked attachment list that stay linear when a
// caller asks for every index in turn: the callers loop over indexes, and the list may hold
// hundreds of thousands of records.
#pragma once

#include <cstdint>

namespace quorlen::codecs {

// Remembers the last record looked up and the last record counted, for one list whose head the
// caller passes in. Both are trusted while the head is the one they were taken from; a codec
// that removes or reorders records (anything but appending at the end or replacing the head)
// calls Forget.
template <typename Record>
class RecordCursor {
  public:
    // The record at a 0-based index, or null. Walks from the last record looked up when that
    // lies at or before the index, otherwise from the head.
    Record* At(Record* head, int32_t index) const {
        if (index < 0) {
            return nullptr;
        }
        Record* record = head;
        int32_t at = 0;
        if (atHead_ == head && atRecord_ != nullptr && atIndex_ <= index) {
            record = atRecord_;
            at = atIndex_;
        }
        for (; record != nullptr && at < index; ++at) {
            record = record->next;
        }
        if (record != nullptr) {
            atHead_ = head;
            atRecord_ = record;
            atIndex_ = at;
        }
        return record;
    }

    // The number of records. Goes on from the last record counted, so records appended since
    // cost one step each.
    int32_t Count(Record* head) const {
        if (countHead_ != head || countLast_ == nullptr) {
            countHead_ = head;
            countLast_ = head;
            count_ = head != nullptr ? 1 : 0;
        }
        if (countLast_ == nullptr) {
            return 0;
        }
        while (countLast_->next != nullptr) {
            countLast_ = countLast_->next;
            ++count_;
        }
        return count_;
    }

    void Forget() const {
        atHead_ = nullptr;
        atRecord_ = nullptr;
        atIndex_ = 0;
        countHead_ = nullptr;
        countLast_ = nullptr;
        count_ = 0;
    }

  private:
    mutable const Record* atHead_ = nullptr;
    mutable Record* atRecord_ = nullptr;
    mutable int32_t atIndex_ = 0;
    mutable const Record* countHead_ = nullptr;
    mutable Record* countLast_ = nullptr;
    mutable int32_t count_ = 0;
};

}  // namespace quorlen::codecs
