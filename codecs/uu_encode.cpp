// The uuencode codec: its record list, the descriptive operations and the constant answers of
// the header-related operations it does not support.
#include "codecs/uu_encode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/result_codes.h"
#include "foundation/text_helpers.h"

using namespace quorlen;

CKV_UUEncode::~CKV_UUEncode() {
    ClearAttachments();
    decodeSource.reset();
}

const char* CKV_UUEncode::EncodingName() {
    return "UUEncode";
}

int32_t CKV_UUEncode::AttachmentCount() {
    return records_.Count();
}

void CKV_UUEncode::ClearAttachments() {
    records_.Clear();
}

// Measures the caller's source and stores a clone of it, so the record does not hold the caller's
// own object. The parameter list and the front flag are ignored.
int32_t CKV_UUEncode::AppendAttachment(CKV_DataSource* source, const char* name, CKV_StringList*,
                                       int32_t) {
    if (source == nullptr || source->Open(ReadMode) != 0) {
        return kFailedToOpenDataSource;
    }
    // The position returned by a seek to the end serves as the size, so the source is open only
    // for this step and closed again before it is cloned.
    const int32_t size = source->Seek(0, SeekFromEnd);
    source->Close();

    std::unique_ptr<CKV_DataSource> clone = source->Clone();
    if (clone == nullptr) {
        return kOutOfMemory;
    }
    // Running out of memory while adding the record becomes a result code here instead of an
    // exception passed to the caller.
    try {
        records_.AddAppended(std::move(clone), size, name != nullptr ? name : "");
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kSuccess;
}

int32_t CKV_UUEncode::AttachHtmlBody(const char*) {
    return kOperationFailed;
}
int32_t CKV_UUEncode::DetachHtmlBody() {
    return kOperationFailed;
}
// Unlike the unsupported operations around it, this one reports success although the line is
// dropped.
int32_t CKV_UUEncode::AddPartHeader(const char*) {
    return kSuccess;
}
int32_t CKV_UUEncode::GlobalHeaderCount() {
    return 0;
}
const char* CKV_UUEncode::GlobalHeader(int32_t) {
    return nullptr;
}
int32_t CKV_UUEncode::EncodeAttachmentName(int32_t, int32_t, const char*) {
    return kOperationFailed;
}
int32_t CKV_UUEncode::DecodeAttachmentName(int32_t, char*) {
    return kOperationFailed;
}

// An index without a record, such as -1, yields the total over all records instead of an error.
int32_t CKV_UUEncode::AttachmentSize(int32_t index) {
    // A found record knows only its encoded length: four characters carry three bytes.
    auto value = [](const UUAttachment& record) -> int64_t {
        // An appended empty file also has size 0, but its source keeps it out of this estimate. A
        // blockLength of 400 gives 300; the begin and end lines, count characters and line breaks
        // are counted too. Widening first keeps the multiplication from overflowing.
        if (record.size == 0 && record.source == nullptr) {
            return int64_t{record.blockLength} * 3 / 4;
        }
        return record.size;
    };
    if (const std::optional<UUAttachment> record = Record(index)) {
        return static_cast<int32_t>(value(*record));
    }
    int64_t sum = 0;
    for (int32_t i = 0; i < records_.Count(); ++i) {
        sum += value(*records_.At(i));
    }
    // The 64-bit sum is held at the int32_t limits instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A name buffer is required, while type may be null. With a nameSize of 0 or less the name is left
// untouched and the call still succeeds.
int32_t CKV_UUEncode::AttachmentInfo(int32_t index, char* name, int32_t nameSize, char* type,
                                     int32_t typeSize, CKV_StringList*) {
    const std::optional<UUAttachment> record = Record(index);
    if (name == nullptr || !record) {
        return kOperationFailed;
    }
    if (nameSize > 0) {
        CopyCut(name, static_cast<size_t>(nameSize), record->name);
    }
    // This codec knows no content types.
    if (type != nullptr && typeSize > 0) {
        type[0] = '\0';
    }
    return kSuccess;
}
