// Invitations and contact cards on hostile text: libical's reading of a calendar, with the
// items it gives turned into what a card shows, and the card reader.
#include <cstdint>
#include <string_view>

#include "containers/calendar_reader.h"
#include "containers/card_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& item : quorlen::containers::CalendarReader::Read(text)) {
        (void)item.organizer.Display();
    }
    quorlen::containers::CardReader::Read(text);
    return 0;
}
