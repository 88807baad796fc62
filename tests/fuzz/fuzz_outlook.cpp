// Outlook items on hostile bytes: the Compound File read with libgsf, the MAPI properties,
// the attachments and attached items, and the MIME form made of them. Inputs that do not
// start with the Compound File signature get it, so that the fuzzer spends its time inside.
#include <cstdint>
#include <string>

#include "containers/outlook_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using quorlen::containers::OutlookReader;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!OutlookReader::IsCompoundFile(bytes)) {
        bytes.insert(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    }
    OutlookReader::MimeOf(bytes);
    return 0;
}
