// Uuencode scan of an in-memory message, then the body and every file.
#include <cstdint>
#include <string>

#include "codecs/uu_encode.h"
#include "datasource/buffer_data_source.h"
#include "foundation/string_list.h"
#include "fuzz_support.h"

// Scans the input as uuencoded text, then extracts the body and each attachment below
// AttachmentCount into one sink. The result of ScanSource is not consulted, so the later calls
// also run on a codec whose scan failed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = fuzz::AsText(data, size);
    CKV_BufferDataSource source(bytes.data(), static_cast<int32_t>(bytes.size()));
    CKV_UUEncode codec;
    codec.ScanSource(&source);
    fuzz::CountingSink sink;
    codec.ExtractBody(&sink, 0);
    const int32_t count = codec.AttachmentCount();
    for (int32_t i = 0; i < count; ++i) {
        char name[260];
        char type[260];
        CKV_StringList parameters;
        codec.AttachmentInfo(i, name, sizeof name, type, sizeof type, &parameters);
        codec.AttachmentSize(i);
        codec.ExtractAttachment(i, &sink, 0);
    }
    // A negative index, which the loop above cannot produce.
    codec.AttachmentSize(-1);
    return 0;
}
