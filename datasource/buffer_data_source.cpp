/*
 * Serves reads, writes and seeks from one fixed block of memory through a single shared position.
 * Reading and seeking stop at the end of the data, writing stops at the capacity, and a request
 * that goes too far is cut to what fits. The block has one byte beyond its capacity, so a
 * terminator fits even when it is full. Opening sets the position and the end for the chosen mode,
 * and the line calls are built on the plain read and write.
 */
#include "datasource/buffer_data_source.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The smaller of a requested count and the room left, never below 0.
int32_t Bounded(uint64_t requested, int64_t room) {
    if (room <= 0) {
        return 0;
    }
    // The room is an int32_t difference, so the smaller value fits the narrower return type.
    return static_cast<int32_t>(std::min<uint64_t>(requested, static_cast<uint64_t>(room)));
}

}  // namespace

CKV_BufferDataSource::CKV_BufferDataSource(char* block, int32_t length) {
    const int32_t size = std::max(length, 0);
    if (block != nullptr) {
        data = block;
    } else {
        // The extra byte holds the terminator that a write reaching full capacity puts at
        // data[capacity].
        ownedBlock_.reset(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]);
        if (ownedBlock_) {
            data = ownedBlock_.get();
            data[0] = '\0';
            ownsData = 1;
        }
    }
    // Without a block of its own (memory ran out) the source is an empty one of capacity 0.
    if (data == nullptr) {
        data = &emptyBlock_;
        ownsData = 0;
    }
    capacity = data == &emptyBlock_ ? 0 : size;
    // Until Open or a write changes it, the end is the whole capacity, so a caller's block can be
    // read past NUL bytes.
    end = capacity;
    position = 0;
}

CKV_BufferDataSource::~CKV_BufferDataSource() = default;

std::unique_ptr<CKV_DataSource> CKV_BufferDataSource::Clone() {
    std::unique_ptr<CKV_BufferDataSource> clone(new (std::nothrow)
                                                    CKV_BufferDataSource(nullptr, capacity));
    // A failed allocation shows as capacity 0 in the clone, which differs from any larger capacity
    // here.
    if (!clone || clone->capacity != capacity) {
        return nullptr;
    }
    // The full capacity is copied, not just the bytes before the end, and the clone starts reading
    // at 0.
    std::memcpy(clone->data, data, static_cast<std::size_t>(capacity));
    clone->data[capacity] = '\0';
    clone->end = end;
    clone->position = 0;
    clone->widenedFromBareLf_ = widenedFromBareLf_;
    return clone;
}

int32_t CKV_BufferDataSource::Open(int32_t mode) {
    // The text length comes from the first NUL byte, not from the old end; a block with no NUL
    // counts as full.
    const auto text = static_cast<int32_t>(strnlen(data, static_cast<std::size_t>(capacity)));
    switch (mode) {
        case ReadMode:
            position = 0;
            end = text;
            break;
        case AppendMode:
            position = text;
            end = text;
            break;
        default:
            position = 0;
            end = 0;
            break;
    }
    return 0;
}

int32_t CKV_BufferDataSource::Close() {
    return 0;
}

int32_t CKV_BufferDataSource::Read(char* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return -1;
    }
    const int32_t n = Bounded(count, static_cast<int64_t>(end) - position);
    std::memcpy(buffer, data + position, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    position += n;
    return n;
}

// The view points into the block itself, with no terminator added, so a later write can change
// what it shows.
std::optional<std::string_view> CKV_BufferDataSource::ReadInPlace(uint32_t count) {
    const int32_t n = Bounded(count, static_cast<int64_t>(end) - position);
    const std::string_view bytes(data + position, static_cast<std::size_t>(n));
    position += n;
    return bytes;
}

int32_t CKV_BufferDataSource::Write(const char* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return -1;
    }
    // With capacity 10 and position 8, writing 5 bytes stores 2, returns 2 and leaves position and
    // end at 10.
    const int32_t n = Bounded(count, static_cast<int64_t>(capacity) - position);
    std::memmove(data + position, buffer, static_cast<std::size_t>(n));
    position += n;
    // A write ends the data where it stops.
    data[position] = '\0';
    end = position;
    return n;
}

int32_t CKV_BufferDataSource::ReadLine(char* buffer, int32_t size) {
    if (buffer == nullptr) {
        return -1;
    }
    if (size <= 0) {
        return 0;
    }
    const int32_t got = Read(buffer, static_cast<uint32_t>(size - 1));
    if (got <= 0) {
        return 0;
    }
    // The text read ends at its first NUL byte; a CR (and an LF right after it) ends the line.
    const std::size_t text = strnlen(buffer, static_cast<std::size_t>(got));
    const void* cr = std::memchr(buffer, '\r', text);
    if (cr == nullptr) {
        return static_cast<int32_t>(text);
    }
    auto lineEnd = static_cast<int32_t>(static_cast<const char*>(cr) - buffer) + 1;
    if (lineEnd < got && buffer[lineEnd] == '\n') {
        ++lineEnd;
    }
    buffer[lineEnd] = '\0';
    // Gives back what was read beyond the line: from "abc\r\ndef" 8 bytes are read, the line takes
    // 5, and the position moves back 3.
    position -= got - lineEnd;
    return lineEnd;
}

int32_t CKV_BufferDataSource::WriteLine(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    const std::size_t length = std::strlen(text);
    const int32_t n = Bounded(length, static_cast<int64_t>(capacity) - position);
    if (length > 0) {
        Write(text, static_cast<uint32_t>(n));
    }
    const char last = length > 0 ? text[length - 1] : '\0';
    if (last != '\r' && last != '\n') {
        Write("\r\n", 2);
    }
    // Counts only the bytes of the text that fit, not the line end added after them.
    return n;
}

int32_t CKV_BufferDataSource::Seek(int32_t offset, int32_t origin) {
    int64_t target = 0;
    switch (origin) {
        case SeekFromStart:
            target = offset;
            break;
        case SeekFromCurrent:
            target = static_cast<int64_t>(position) + offset;
            break;
        case SeekFromEnd:
            // Counts backwards from the end.
            if (offset < 0) {
                return -1;
            }
            target = static_cast<int64_t>(end) - offset;
            break;
        default:
            return -1;
    }
    // The end itself is a valid target; a refused seek leaves the position as it was.
    if (target < 0 || target > end) {
        return -1;
    }
    position = static_cast<int32_t>(target);
    return position;
}
