// Prints the subject of a message file and the name and type of each attachment, with the
// Quorlen message library as installed (find_package(Quorlen) or pkg-config quorlen).
#include <quorlen/datasource/file_data_source.h>
#include <quorlen/foundation/err.h>
#include <quorlen/foundation/utf8.h>
#include <quorlen/message/message.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.eml\n", argv[0]);
        return 2;
    }
    std::u16string path;
    if (!quorlen::FromUtf8(argv[1], path) || path.size() >= CKV_FileDataSource::kFileNameSize) {
        std::fprintf(stderr, "%s: the library takes UTF-8 paths of up to 259 characters\n",
                     argv[1]);
        return 1;
    }
    CKV_FileDataSource source(path.c_str(), 4096);
    CKV_Msg message;
    if (int32_t code = message.LoadMessage(&source); code != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1],
                     quorlen::ToUtf8(CKV_ERR::GetErrorString(code)).c_str());
        return 1;
    }

    // Encoded words (=?UTF-8?B?...?=) are decoded in place, then converted to UTF-16.
    message.DecodeFieldValues(kFieldSubject, nullptr);
    char16_t subject[CKV_Msg::kQueryBufferSize] = {};
    uint32_t length = 0;
    if (message.GetFieldValueWide(kFieldSubject, 0, subject, &length) == 0) {
        std::printf("Subject: %s\n", quorlen::ToUtf8(subject).c_str());
    }

    // The codec that recognised the message holds its attachments.
    const int32_t slot = message.selectedCodec;
    CKV_Encode* codec =
        slot >= 0 && slot < CKV_Msg::kCodecSlots ? message.codecs[slot].get() : nullptr;
    const int32_t count = codec != nullptr ? codec->AttachmentCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        char16_t name[CKV_Msg::kQueryBufferSize] = {};
        char16_t type[CKV_Msg::kQueryBufferSize] = {};
        message.GetAttachmentInfoWide(i, name, type, nullptr);
        std::printf("Attachment %d: %s (%s)\n", static_cast<int>(i), quorlen::ToUtf8(name).c_str(),
                    quorlen::ToUtf8(type).c_str());
    }
    return 0;
}
