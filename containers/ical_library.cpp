// IcalLibrary: opened on first use.
#include "containers/ical_library.h"

#include <optional>

namespace quorlen::containers {

const IcalLibrary* IcalLibrary::Get() {
    static const std::optional<IcalLibrary> loaded = []() -> std::optional<IcalLibrary> {
        const SharedLibrary library(QUORLEN_ICAL_SONAME);
        IcalLibrary table;
        if (!(library.IsOpen() QUORLEN_ICAL_FUNCTIONS(QUORLEN_LIBRARY_BIND))) {
            return std::nullopt;
        }
        // libical stops the program on some parse errors unless told they are not fatal; a
        // message must never do that.
        table.icalerror_set_errors_are_fatal(0);
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace quorlen::containers
