// The Received fields of a message read as hops, oldest first: who handed the message to whom,
// over what, when, and what looks wrong about it (clock skew, long gaps, no TLS, private
// addresses). Each hop is only what the receiving server wrote: nothing here is checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/mail_date.h"

namespace quorlen::analysis {

struct Hop {
    std::string from;        // the host the server says it received from (HELO or reverse name)
    std::string fromDetail;  // the server's comment on it: reverse name, address, HELO
    std::string by;
    std::string ip;  // the sending address, when the server wrote one
    std::string with;
    std::optional<bool> tls;  // no answer when the field says nothing of the transport
    std::string id;
    std::string forRecipient;
    std::optional<MailDate> time;
    std::optional<int64_t> delaySeconds;  // from the hop before it
    std::vector<std::string> flags;
    std::string field;       // the field value, unfolded
    std::size_t fieldIndex;  // of the Received fields, top to bottom
    bool ipIsPrivate = false;
};

struct ReceivedChain {
    std::vector<Hop> hops;  // oldest (bottom) first
    std::optional<int64_t> totalTransitSeconds;
    std::string firstExternalIp;
    // Date of the message against the first hop: seconds from Date to the first hop's time.
    std::optional<int64_t> dateToFirstHopSeconds;
    // Received fields that describe no hop (a comment only, a local hand-over).
    int32_t skippedFields = 0;
    // The oldest Received fields past the most that are read as hops, counted but not read: no
    // real path has that many, and a header made of them must not cost time without end.
    int32_t omittedFields = 0;
};

// One Received field value; no answer for one that names neither a sender nor a receiver.
std::optional<Hop> ParseReceived(std::string_view value);

// The most Received fields read as hops: the newest, which the receiving side wrote.
inline constexpr std::size_t kMaxHops = 256;

// The hops of `values` (the Received fields top to bottom), with delays and flags; `date` is the
// message's Date field, empty when it has none.
ReceivedChain BuildReceivedChain(const std::vector<std::string>& values, std::string_view date);

// An IPv4 or IPv6 address in text form (no brackets or "IPv6:" prefix).
bool IsIpAddress(std::string_view text);
// Loopback, private, link-local, shared and unique-local ranges: not a place on the Internet.
bool IsPrivateAddress(std::string_view ip);

}  // namespace quorlen::analysis
