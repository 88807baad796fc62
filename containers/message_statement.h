// What a message is, said in one paragraph above it: an Outlook item, who signed it and whether
// the signature holds, to how many it is encrypted, the invitations and contact cards it
// brings. The viewer shows it above the body, quorlen-dump above --text, in --info and in JSON.
#pragma once

#include <string>
#include <vector>

#include "containers/container_scan.h"

namespace quorlen::containers {

class MessageStatement {
  public:
    // The sentences in the order they are said; none for a message with nothing to say.
    static std::vector<std::string> Sentences(const ContainerFindings& findings, bool outlookItem);
    // The sentences joined by a blank; empty when there are none.
    static std::string Of(const ContainerFindings& findings, bool outlookItem);
    // "An invitation: Plan, 2027-01-05T14:00:00Z." and its like.
    static std::string CalendarSentence(const CalendarItem& item);
};

}  // namespace quorlen::containers
