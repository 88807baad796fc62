// The S/MIME wrappers on hostile bytes: the input is read as a CMS structure (opaque signed or
// enveloped data), as a detached signature over a fixed part, and as a whole message walked
// for its layers, calendars and cards.
#include <cstdint>
#include <string_view>

#include "containers/container_scan.h"
#include "containers/smime_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const quorlen::containers::SmimeReader reader;
    reader.Open(bytes);
    reader.CheckDetached("Content-Type: text/plain\r\n\r\nx\r\n", bytes);
    quorlen::containers::ContainerScan(reader).Scan(bytes);
    return 0;
}
