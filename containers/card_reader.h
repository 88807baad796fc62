// Contact cards (text/vcard, RFC 6350 and the older 3.0 and 2.1 forms) read into what a
// read-only card shows. Small enough to read here: libical reads calendars, not cards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlen::containers {

struct ContactCard {
    std::string name;  // FN, else N put together
    std::string organization;
    std::string title;
    std::vector<std::string> emails;
    std::vector<std::string> phones;
    std::vector<std::string> addresses;  // ADR, its parts joined by ", "
    std::string url;
    std::string birthday;
    std::string note;
};

class CardReader {
  public:
    static constexpr size_t kMaxSize = size_t{4} << 20;
    static constexpr size_t kMaxCards = 1000;
    static constexpr size_t kMaxValues = 100;  // per kind on one card

    // Every BEGIN:VCARD … END:VCARD in `text`; a card cut off before its END still counts.
    static std::vector<ContactCard> Read(std::string_view text);
};

}  // namespace quorlen::containers
