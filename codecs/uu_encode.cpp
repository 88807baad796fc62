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
    return cursor_.Count(attachments);
}

void CKV_UUEncode::ClearAttachments() {
    // One record at a time, so a long list never recurses.
    while (attachments != nullptr) {
        std::unique_ptr<UUAttachment> record(attachments);
        attachments = record->next;
    }
    lastAttachment_ = nullptr;
    cursor_.Forget();
}

void CKV_UUEncode::AppendRecord(std::unique_ptr<UUAttachment> record) {
    UUAttachment* added = record.release();
    if (lastAttachment_ == nullptr) {
        attachments = added;
    } else {
        lastAttachment_->next = added;
    }
    lastAttachment_ = added;
}

int32_t CKV_UUEncode::AppendAttachment(CKV_DataSource* source, const char* name, CKV_StringList*,
                                       int32_t) {
    if (source == nullptr || source->Open(ReadMode) != 0) {
        return kFailedToOpenDataSource;
    }
    const int32_t size = source->Seek(0, SeekFromEnd);
    source->Close();

    std::unique_ptr<UUAttachment> record(new (std::nothrow) UUAttachment);
    if (record == nullptr) {
        return kOutOfMemory;
    }
    record->source = source->Clone();
    if (record->source == nullptr) {
        return kOutOfMemory;
    }
    record->size = size;
    if (name != nullptr) {
        record->SetName(name);
    }
    AppendRecord(std::move(record));
    return kSuccess;
}

int32_t CKV_UUEncode::AttachHtmlBody(const char*) {
    return kOperationFailed;
}
int32_t CKV_UUEncode::DetachHtmlBody() {
    return kOperationFailed;
}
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

int32_t CKV_UUEncode::AttachmentSize(int32_t index) {
    // A found record knows only its encoded length: four characters carry three bytes.
    auto value = [](const UUAttachment& record) -> int64_t {
        if (record.size == 0 && record.source == nullptr) {
            return int64_t{record.blockLength} * 3 / 4;
        }
        return record.size;
    };
    if (const UUAttachment* record = RecordAt(index)) {
        return static_cast<int32_t>(value(*record));
    }
    int64_t sum = 0;
    for (const UUAttachment* record = attachments; record != nullptr; record = record->next) {
        sum += value(*record);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t CKV_UUEncode::AttachmentInfo(int32_t index, char* name, int32_t nameSize, char* type,
                                     int32_t typeSize, CKV_StringList*) {
    const UUAttachment* record = RecordAt(index);
    if (name == nullptr || record == nullptr) {
        return kOperationFailed;
    }
    if (nameSize > 0) {
        CopyCut(name, static_cast<size_t>(nameSize), std::string_view(record->name));
    }
    // This codec knows no content types.
    if (type != nullptr && typeSize > 0) {
        type[0] = '\0';
    }
    return kSuccess;
}
