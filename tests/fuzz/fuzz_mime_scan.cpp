// MIME analysis of an in-memory message, then extraction of the bodies and every attachment.
#include <cstdint>
#include <string>

#include "codecs/mime_encode.h"
#include "datasource/buffer_data_source.h"
#include "foundation/string_list.h"
#include "fuzz_support.h"

// Scans the input and, if ScanSource returns 0, extracts the body and asks for the details, size,
// decoded name and content of each attachment below AttachmentCount. All output goes to one sink,
// and nothing is compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = fuzz::AsText(data, size);
    CKV_BufferDataSource source(bytes.data(), static_cast<int32_t>(bytes.size()));
    CKV_MimeEncode codec;
    if (codec.ScanSource(&source) != 0) {
        return 0;
    }
    fuzz::CountingSink sink;
    codec.ExtractBody(&sink, 0);
    // The second extraction runs on whatever state the first one left in the codec.
    codec.ExtractBody(&sink, 0);
    const int32_t count = codec.AttachmentCount();
    for (int32_t i = 0; i < count; ++i) {
        char name[260];
        char type[260];
        char charset[41];
        CKV_StringList parameters;
        codec.AttachmentInfo(i, name, sizeof name, type, sizeof type, &parameters);
        codec.AttachmentSize(i);
        codec.DecodeAttachmentName(i, charset);
        codec.ExtractAttachment(i, &sink, 0);
    }
    // An index outside the loop's range, asked for even when there are no attachments.
    codec.AttachmentSize(-1);
    return 0;
}
