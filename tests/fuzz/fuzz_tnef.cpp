// TNEF streams on hostile bytes: the attributes, the MAPI property blocks, the RTF body's
// decompression and its text. The input is also read as a compressed RTF body on its own.
#include <cstdint>
#include <string_view>

#include "containers/tnef_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using quorlen::containers::TnefReader;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto content = TnefReader::Read(bytes);
    TnefReader::RtfText(content.rtf);
    TnefReader::RtfText(TnefReader::DecompressRtf(bytes));
    return 0;
}
