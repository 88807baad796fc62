// The containers inside one message, found by walking its MIME structure from the bytes: the
// signature and encryption layers the message arrives in, the message such a layer carries,
// and the invitations, contact cards, Outlook wrappers (winmail.dat) and Outlook items (.msg)
// at any depth.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/calendar_reader.h"
#include "containers/card_reader.h"
#include "containers/openpgp_reader.h"
#include "containers/outlook_reader.h"
#include "containers/security_report.h"
#include "containers/smime_reader.h"
#include "containers/tnef_reader.h"
#include "message/message.h"

namespace quorlen::containers {

// A winmail.dat found in the message, under the name it was attached with.
struct FoundTnef {
    std::string partName;
    TnefContent content;
};

// An Outlook item (.msg) attached to the message.
struct FoundOutlook {
    std::string partName;
    OutlookMessage message;
};

struct ContainerFindings {
    // The layers around the message's own content; a signed message attached to it has its own.
    std::optional<SecurityReport> security;
    // The MIME entity an opaque signature or a decrypted envelope around the whole message
    // carries: the message to show in its place.
    std::optional<std::string> content;
    std::vector<CalendarItem> calendars;
    std::vector<ContactCard> cards;
    std::vector<FoundTnef> tnef;
    std::vector<FoundOutlook> outlook;
};

class ContainerScan {
  public:
    // Deeper nesting, and entities past the count, are not looked into.
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxEntities = 10000;

    // Without `openPgp`, OpenPGP layers are reported as not checked.
    explicit ContainerScan(const SmimeReader& smime, const OpenPgpReader* openPgp = nullptr)
        : smime_(smime), openPgp_(openPgp) {}

    ContainerFindings Scan(std::string_view message) const;
    // False only when the loaded `message` plainly holds nothing Scan looks for: a plain or
    // mixed message whose text has no OpenPGP block and whose parts are all pictures, sound,
    // video, PDF, archives, text or octet streams under ordinary names. A front end may then
    // leave a large file unread rather than read it whole for a scan that finds nothing.
    static bool MayFindAnyIn(CKV_Msg& message);

  private:
    struct Walk;
    void Visit(std::string_view bytes, int depth, bool ownLayer, Walk& walk) const;
    void VisitSigned(const class MimeEntity& entity, int depth, bool ownLayer, Walk& walk) const;
    void VisitWrapped(const class MimeEntity& entity, int depth, bool ownLayer, Walk& walk) const;
    void VisitPgpSigned(const class MimeEntity& entity, int depth, bool ownLayer, Walk& walk) const;
    void VisitPgpEncrypted(const class MimeEntity& entity, int depth, bool ownLayer,
                           Walk& walk) const;
    void VisitInlinePgp(const class MimeEntity& entity, Walk& walk) const;
    void Record(const SecurityReport& report, Walk& walk) const;

    const SmimeReader& smime_;
    const OpenPgpReader* openPgp_;
};

}  // namespace quorlen::containers
