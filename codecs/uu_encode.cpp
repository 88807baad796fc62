// Placeholder until the uuencode codec lands: recognises nothing.
#include "codecs/uu_encode.h"

CKV_UUEncode::~CKV_UUEncode() = default;
const char* CKV_UUEncode::EncodingName() { return "UUEncode"; }
int32_t CKV_UUEncode::AttachmentCount() { return 0; }
void CKV_UUEncode::ClearAttachments() {}
int32_t CKV_UUEncode::AppendAttachment(CKV_DataSource*, const char*, CKV_StringList*, int32_t) { return 1; }
int32_t CKV_UUEncode::AttachHtmlBody(const char*) { return 1; }
int32_t CKV_UUEncode::DetachHtmlBody() { return 1; }
int32_t CKV_UUEncode::AddPartHeader(const char*) { return 1; }
int32_t CKV_UUEncode::GlobalHeaderCount() { return 0; }
const char* CKV_UUEncode::GlobalHeader(int32_t) { return nullptr; }
int32_t CKV_UUEncode::EncodeMessage(CKV_DataSource*, CKV_DataSource*, int32_t) { return 1; }
int32_t CKV_UUEncode::EncodeAttachmentName(int32_t, int32_t, const char*) { return 1; }
int32_t CKV_UUEncode::DecodeAttachmentName(int32_t, char*) { return 0; }
int32_t CKV_UUEncode::ScanSource(CKV_DataSource*) { return 1; }
int32_t CKV_UUEncode::ExtractBody(CKV_DataSource*, int32_t) { return 0; }
int32_t CKV_UUEncode::AttachmentSize(int32_t) { return 0; }
int32_t CKV_UUEncode::AttachmentInfo(int32_t, char*, int32_t, char*, int32_t, CKV_StringList*) { return 1; }
int32_t CKV_UUEncode::ExtractAttachment(int32_t, CKV_DataSource*, int32_t) { return 81; }
int32_t CKV_UUEncode::RecognizesSource() { return 0; }
