// Composition of multipart messages: not available yet, every operation reports failure.
#include "codecs/mime_encode.h"
#include "foundation/result_codes.h"

using quorlen::kOperationFailed;

int32_t CKV_MimeEncode::AppendAttachment(CKV_DataSource*, const char*, CKV_StringList*, int32_t) {
    return kOperationFailed;
}
int32_t CKV_MimeEncode::AttachHtmlBody(const char*) {
    return kOperationFailed;
}
int32_t CKV_MimeEncode::DetachHtmlBody() {
    return kOperationFailed;
}
int32_t CKV_MimeEncode::AddPartHeader(const char*) {
    return kOperationFailed;
}
int32_t CKV_MimeEncode::EncodeMessage(CKV_DataSource*, CKV_DataSource*, int32_t) {
    return kOperationFailed;
}
int32_t CKV_MimeEncode::EncodeAttachmentName(int32_t, int32_t, const char*) {
    return kOperationFailed;
}
