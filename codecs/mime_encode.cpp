// Placeholder until the MIME codec lands: recognises nothing.
#include "codecs/mime_encode.h"

CKV_MimeEncode::CKV_MimeEncode() = default;
CKV_MimeEncode::CKV_MimeEncode(const BoundarySource& boundarySource)
    : boundarySource_(boundarySource) {}
CKV_MimeEncode::~CKV_MimeEncode() = default;
const char* CKV_MimeEncode::EncodingName() {
    return "Mime";
}
int32_t CKV_MimeEncode::AttachmentCount() {
    return 0;
}
void CKV_MimeEncode::ClearAttachments() {}
int32_t CKV_MimeEncode::GlobalHeaderCount() {
    return 0;
}
const char* CKV_MimeEncode::GlobalHeader(int32_t) {
    return nullptr;
}
int32_t CKV_MimeEncode::DecodeAttachmentName(int32_t, char*) {
    return 0;
}
int32_t CKV_MimeEncode::ScanSource(CKV_DataSource*) {
    return 1;
}
int32_t CKV_MimeEncode::ExtractBody(CKV_DataSource*, int32_t) {
    return 0;
}
int32_t CKV_MimeEncode::AttachmentSize(int32_t) {
    return 0;
}
int32_t CKV_MimeEncode::AttachmentInfo(int32_t, char*, int32_t, char*, int32_t, CKV_StringList*) {
    return 1;
}
int32_t CKV_MimeEncode::ExtractAttachment(int32_t, CKV_DataSource*, int32_t) {
    return 81;
}
int32_t CKV_MimeEncode::RecognizesSource() {
    return 0;
}
int32_t CKV_MimeEncode::ExpandNestedMultipart(int32_t, int32_t, int32_t) {
    return 1;
}
void CKV_MimeEncode::MakeBoundary(char* buffer, int32_t size) {
    if (size > 0)
        buffer[0] = 0;
}
