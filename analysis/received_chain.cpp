/*
 * Turns Received field texts into hops and judges the times between them. ParseReceived cuts the
 * date off, splits the rest into words and comments, and files each under the keyword last seen;
 * the address and TLS answers are derived once all of them are collected. BuildReceivedChain feeds
 * it the fields bottom up, then walks the finished hops to set delays and flags, and last works
 * out the totals, so each pass needs the one before it complete. Nothing is kept between calls.
 */
#include "analysis/received_chain.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "analysis/raw_header.h"

namespace quorlen::analysis {

namespace {

// Used both between two hops and between Date and the first timed hop. The comparisons are strict,
// so a gap of exactly 3600 seconds raises no flag.
constexpr int64_t kLongGapSeconds = 3600;

struct Token {
    std::string text;
    bool comment = false;
};

// Words and parenthesised comments (nested), up to the end of `text`.
std::vector<Token> Tokens(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (c == '(') {
            int depth = 0;
            const std::size_t start = at;
            while (at < text.size()) {
                // A backslash steps over the character after it, so an escaped parenthesis leaves
                // the depth alone.
                if (text[at] == '\\') {
                    ++at;
                } else if (text[at] == '(') {
                    ++depth;
                } else if (text[at] == ')' && --depth == 0) {
                    ++at;
                    break;
                }
                ++at;
            }
            // A comment that is never closed runs to the end of the text, and a backslash as the
            // last character moves `at` one past it, so the end is clamped before cutting.
            const std::size_t end = std::min(at, text.size());
            std::string inner(text.substr(start + 1, end - start - 1));
            // The cut starts after the opening parenthesis but still holds the closing one: "(a
            // (b) c)" becomes "a (b) c", with the inner pair kept.
            if (!inner.empty() && inner.back() == ')') {
                inner.pop_back();
            }
            tokens.push_back({std::move(inner), true});
        } else {
            const std::size_t start = at;
            // Inside square brackets neither white space nor "(" ends the word, so an address
            // literal stays in one piece. Outside them "host(note)" splits into a word and a
            // comment.
            bool bracket = false;
            while (at < text.size()) {
                const char d = text[at];
                if (d == '[') {
                    bracket = true;
                } else if (d == ']') {
                    bracket = false;
                } else if (!bracket &&
                           (d == ' ' || d == '\t' || d == '\r' || d == '\n' || d == '(')) {
                    break;
                }
                ++at;
            }
            tokens.push_back({std::string(text.substr(start, at - start)), false});
        }
    }
    return tokens;
}

// Where the date starts: after the last semicolon outside comments.
std::size_t DateSeparator(std::string_view text) {
    int depth = 0;
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && depth > 0) {
            // Lowered only above zero, so a stray ")" cannot make the depth negative and hide a
            // later semicolon.
            --depth;
        } else if (text[i] == ';' && depth == 0) {
            found = i;
        }
    }
    return found;
}

// None is both the state before the first keyword and ClauseOf's answer for a word that is no
// keyword.
enum class Clause { None, From, By, Via, With, Id, For };

Clause ClauseOf(std::string_view word) {
    struct Name {
        const char* word;
        Clause clause;
    };
    static constexpr Name kNames[] = {{"from", Clause::From}, {"by", Clause::By},
                                      {"via", Clause::Via},   {"with", Clause::With},
                                      {"id", Clause::Id},     {"for", Clause::For}};
    for (const Name& name : kNames) {
        if (EqualsIgnoringCase(word, name.word)) {
            return name.clause;
        }
    }
    return Clause::None;
}

// Turns "[IPv6:::1]" into "::1". The prefix is also removed without brackets, and the result is
// not checked to be an address, so callers pass it to IsIpAddress.
std::string StripAddressLiteral(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    if (text.size() > 5 && EqualsIgnoringCase(text.substr(0, 5), "ipv6:")) {
        text.remove_prefix(5);
    }
    return std::string(text);
}

// The hex letters make ordinary words such as "bed" candidates too; FindAddress drops those by
// asking for a dot or colon and then for a valid address.
bool IsAddressChar(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':';
}

// The first address in `text`: a bracketed literal first, else a bare one.
std::string FindAddress(std::string_view text) {
    for (std::size_t open = text.find('['); open != std::string_view::npos;
         open = text.find('[', open + 1)) {
        const std::size_t close = text.find(']', open);
        if (close == std::string_view::npos) {
            // An unclosed bracket ends only the search for literals; the scan for bare addresses
            // below still covers the whole text.
            break;
        }
        std::string inside = StripAddressLiteral(text.substr(open, close - open + 1));
        if (IsIpAddress(inside)) {
            return inside;
        }
    }
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && !IsAddressChar(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && IsAddressChar(text[at])) {
            ++at;
        }
        std::string_view candidate = text.substr(start, at - start);
        while (!candidate.empty() && (candidate.back() == '.' || candidate.back() == ':')) {
            candidate.remove_suffix(1);
        }
        if (candidate.find_first_of(".:") != std::string_view::npos && IsIpAddress(candidate)) {
            return std::string(candidate);
        }
    }
    return {};
}

bool MentionsTls(std::string_view text) {
    const std::string lower = LowerAscii(text);
    return lower.find("tls") != std::string::npos || lower.find("ssl") != std::string::npos ||
           lower.find("transport security") != std::string::npos;
}

// ESMTPS, ESMTPSA, LMTPS, UTF8SMTPS… (RFC 3848, 8314): the protocol names TLS.
bool ProtocolNamesTls(std::string_view with) {
    std::string lower = LowerAscii(with);
    // Drops the "a" of authentication so that one test for a final "s" serves both forms:
    // "esmtpsa" becomes "esmtps" and passes, while "esmtpa" stays as it is and fails.
    if (lower.ends_with("sa")) {
        lower.pop_back();
    }
    return lower.size() > 4 && lower.ends_with("s") && lower.find("smtp") != std::string::npos;
}

// Joins with a single space; ParseReceived relies on that to cut the first word out of `with`.
void Append(std::string& to, std::string_view text) {
    if (!to.empty()) {
        to.push_back(' ');
    }
    to.append(text);
}

}  // namespace

bool IsIpAddress(std::string_view text) {
    if (text.empty() || text.size() > 45) {
        return false;
    }
    // inet_pton needs a terminated string, which a view does not promise. The bytes it writes are
    // not used, only its result.
    const std::string copy(text);
    unsigned char bytes[16];
    return inet_pton(AF_INET, copy.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, copy.c_str(), bytes) == 1;
}

// False also means "not an address at all", so it says "public" only for text already known to be
// an address. ParseReceived calls it only on an address that passed IsIpAddress.
bool IsPrivateAddress(std::string_view ip) {
    const std::string copy(ip);
    std::array<unsigned char, 16> b{};
    if (inet_pton(AF_INET, copy.c_str(), b.data()) == 1) {
        // The masks compare the leading bits of the second byte: 172.16 to 172.31 match, as 20 &
        // 0xF0 is 16, and so do 100.64 to 100.127, as 100 & 0xC0 is 64.
        return b[0] == 10 || b[0] == 127 || b[0] == 0 || (b[0] == 172 && (b[1] & 0xF0) == 16) ||
               (b[0] == 192 && b[1] == 168) || (b[0] == 169 && b[1] == 254) ||
               (b[0] == 100 && (b[1] & 0xC0) == 64);
    }
    if (inet_pton(AF_INET6, copy.c_str(), b.data()) == 1) {
        static constexpr std::array<unsigned char, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                    0, 0, 0, 0, 0, 0, 0, 1};
        const bool mappedV4 =
            std::all_of(b.begin(), b.begin() + 10, [](auto x) { return x == 0; }) &&
            b[10] == 0xFF && b[11] == 0xFF;
        if (mappedV4) {
            char v4[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, b.data() + 12, v4, sizeof v4);
            return IsPrivateAddress(v4);
        }
        // The first mask accepts both fc and fd as the leading byte; the second covers fe80 to
        // febf.
        return b == kLoopback || (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
    }
    return false;
}

std::optional<Hop> ParseReceived(std::string_view value) {
    Hop hop;
    hop.field = std::string(TrimWhite(value));
    const std::size_t separator = DateSeparator(value);
    std::string_view clauses = value;
    if (separator != std::string_view::npos) {
        // A date that cannot be read leaves the time unset but does not reject the hop.
        hop.time = ParseMailDate(value.substr(separator + 1));
        clauses = value.substr(0, separator);
    }
    Clause current = Clause::None;
    bool anyTls = false;
    std::string everything;
    for (const Token& token : Tokens(clauses)) {
        // Gathers words, keywords and comments of every clause, so that a TLS remark counts
        // wherever it stands.
        everything.append(token.text).push_back(' ');
        // Comments are not looked up as keywords: "(from x)" opens no clause but belongs to the
        // one already open.
        if (!token.comment) {
            const Clause clause = ClauseOf(token.text);
            if (clause != Clause::None) {
                current = clause;
                continue;
            }
        }
        switch (current) {
            case Clause::From:
                if (token.comment) {
                    Append(hop.fromDetail, token.text);
                } else if (hop.from.empty()) {
                    // The first word after the keyword is the host; later words are dropped, while
                    // comments add up in `fromDetail`.
                    hop.from = token.text;
                }
                break;
            case Clause::By:
                if (!token.comment && hop.by.empty()) {
                    hop.by = token.text;
                }
                break;
            case Clause::With:
                if (!token.comment) {
                    Append(hop.with, token.text);
                }
                break;
            case Clause::Id:
                if (!token.comment && hop.id.empty()) {
                    hop.id = token.text;
                }
                break;
            case Clause::For:
                if (!token.comment && hop.forRecipient.empty()) {
                    hop.forRecipient = token.text;
                }
                break;
            case Clause::Via:
            case Clause::None:
                break;
        }
    }
    if (hop.from.empty() && hop.by.empty()) {
        return std::nullopt;
    }
    anyTls = MentionsTls(everything) || ProtocolNamesTls(hop.with.substr(0, hop.with.find(' ')));
    if (anyTls) {
        // The answer has three states: false needs a `with` clause that names no TLS, and without
        // such a clause it stays unset, which later raises no flag.
        hop.tls = true;
    } else if (!hop.with.empty()) {
        hop.tls = false;
    }
    // The address in the server's comment comes first; the host word is used only when the comment
    // has none and the word itself is an address.
    hop.ip = FindAddress(hop.fromDetail);
    if (hop.ip.empty()) {
        const std::string literal = StripAddressLiteral(hop.from);
        if (IsIpAddress(literal)) {
            hop.ip = literal;
        }
    }
    hop.ipIsPrivate = !hop.ip.empty() && IsPrivateAddress(hop.ip);
    // Tokens does not split at semicolons, and only the last one was cut off with the date, so an
    // earlier one can still cling to this word.
    while (!hop.forRecipient.empty() && hop.forRecipient.back() == ';') {
        hop.forRecipient.pop_back();
    }
    return hop;
}

ReceivedChain BuildReceivedChain(const std::vector<std::string>& values, std::string_view date) {
    ReceivedChain chain;
    const std::size_t read = std::min(values.size(), kMaxHops);
    chain.omittedFields = static_cast<int32_t>(values.size() - read);
    // The values come newest first, so reading the front part drops the oldest: of 300 values 256
    // are read and 44 omitted. The test precedes the decrement, so the body sees 255 down to 0 and
    // the unsigned index never wraps inside it.
    for (std::size_t i = read; i-- > 0;) {
        std::optional<Hop> hop = ParseReceived(values[i]);
        if (!hop) {
            ++chain.skippedFields;
            continue;
        }
        // The position among the given values, not in `hops`; the two differ once a field is
        // skipped.
        hop->fieldIndex = i;
        chain.hops.push_back(std::move(*hop));
    }
    const Hop* previous = nullptr;
    for (Hop& hop : chain.hops) {
        // Compares direct neighbours only, so a hop without a time leaves both itself and the next
        // one without a delay.
        if (previous != nullptr && previous->time && hop.time) {
            hop.delaySeconds = hop.time->utcSeconds - previous->time->utcSeconds;
            if (*hop.delaySeconds < 0) {
                hop.flags.emplace_back("negative-delay");
            } else if (*hop.delaySeconds > kLongGapSeconds) {
                hop.flags.emplace_back("gap-over-hour");
            }
        }
        if (!hop.time) {
            hop.flags.emplace_back("no-time");
        }
        if (hop.tls.has_value() && !*hop.tls) {
            hop.flags.emplace_back("no-tls");
        }
        if (hop.ipIsPrivate) {
            hop.flags.emplace_back("private-ip");
        }
        // Hops run oldest first, so this marks the public address closest to the origin, and only
        // once.
        if (chain.firstExternalIp.empty() && !hop.ip.empty() && !hop.ipIsPrivate) {
            chain.firstExternalIp = hop.ip;
            hop.flags.emplace_back("first-external-ip");
        }
        previous = &hop;
    }
    const Hop* first = nullptr;
    const Hop* last = nullptr;
    for (const Hop& hop : chain.hops) {
        if (hop.time) {
            first = first == nullptr ? &hop : first;
            last = &hop;
        }
    }
    // Needs two different hops with a time. The total may be negative when their clocks disagree.
    if (first != nullptr && last != first) {
        chain.totalTransitSeconds = last->time->utcSeconds - first->time->utcSeconds;
    }
    const std::optional<MailDate> sent = date.empty() ? std::nullopt : ParseMailDate(date);
    if (sent && first != nullptr) {
        chain.dateToFirstHopSeconds = first->time->utcSeconds - sent->utcSeconds;
        // `first` points to a const hop, so its index is used to reach the one that can be
        // changed. The pointer holds because `hops` no longer grows.
        Hop& firstHop = chain.hops[static_cast<std::size_t>(first - chain.hops.data())];
        // Negative means Date is later than the first hop. Up to five minutes is tolerated: Date
        // 10:10 against a hop at 10:00 gives -600 and is flagged, -300 is not.
        if (*chain.dateToFirstHopSeconds < -300) {
            firstHop.flags.emplace_back("date-after-first-hop");
        } else if (*chain.dateToFirstHopSeconds > kLongGapSeconds) {
            firstHop.flags.emplace_back("date-long-before-first-hop");
        }
    }
    return chain;
}

}  // namespace quorlen::analysis
