// What a reader looks at first in a message: its subject, who sent it, to whom, and when, taken
// from whole header values (unfolded, encoded words decoded) and split into mailboxes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Mailbox {
    std::string name;     // the display name, unquoted; may be empty
    std::string address;  // the bare address, without angle brackets; may be empty for a bare name
};

struct HeaderSummary {
    using FieldList = std::vector<std::pair<std::string, std::string>>;

    std::string subject;
    std::vector<Mailbox> from;
    std::vector<Mailbox> to;
    std::vector<Mailbox> cc;
    std::string date;  // as written

    // The fields a summary is made of; a reader may read only these.
    static constexpr std::string_view kFieldNames[] = {"Subject", "From", "To", "Cc", "Date"};

    // From whole field values (name without the colon, value in UTF-8), in message order; the
    // first Subject, From and Date count, every To and Cc field adds its mailboxes. The values
    // are taken over, so that a subject of megabytes is not copied.
    static HeaderSummary FromFields(FieldList fields);

    // The mailboxes of an address list (RFC 5322 section 3.4): commas inside quoted strings,
    // comments and angle brackets do not split; a group's name is dropped and its members kept;
    // a comment stands for the name where there is no other.
    static std::vector<Mailbox> ParseAddresses(std::string_view value);
};
