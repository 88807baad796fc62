/*
 * Builds the full report on one message from its raw bytes and its parsed form: delivery path,
 * signatures, ARC chain, addresses, links, attachments, warnings and indicators.
 * MessageAnalyzer::Analyze drives it and fills a MessageAnalysis step by step, while the helpers
 * above it each read or complete a part of that structure. Order matters, since later steps use
 * earlier results: the clock needs the Received chain, the ARC verdict needs signatures already
 * judged by time, and alignment needs the addresses and DKIM checks. The indicators are collected
 * last, from what the other steps have gathered.
 */
#include "analysis/message_analysis.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "analysis/domain_names.h"
#include "analysis/raw_header.h"
#include "analysis/sender_checks.h"
#include "analysis/tag_list.h"
#include "foundation/digest.h"
#include "foundation/utf8.h"
#include "headerencoding/header_encoding.h"
#include "message/charset_table.h"
#include "message/message.h"
#include "platform/code_page.h"

namespace quorlen::analysis {

namespace {

// The most places kept for one indicator, and the most signatures checked in one message: a
// message of a thousand copies of one field tells no more with each.
constexpr std::size_t kMaxPlaces = 20;
// This bounds the DKIM-Signature fields; ARC fields are bounded apart, by the instance range
// ReadArc accepts.
constexpr std::size_t kMaxSignatures = 32;

// A token this long in a fetched address names one recipient, as tracking links do.
constexpr std::size_t kLongToken = 24;

// A file with bare LF line ends (stored by a Unix tool) was CR LF on the wire, which is what
// signatures cover; a file that already holds CR LF is taken as it is.
// `copy` holds the converted bytes when a conversion is needed.
std::string_view WireForm(std::string_view file, std::string& copy) {
    // A single CR LF anywhere is enough to leave the file untouched, even if some of its lines end
    // in a bare LF.
    if (file.find("\r\n") != std::string_view::npos) {
        return file;
    }
    std::string& out = copy;
    // Room for one added CR per 32 bytes; this is only a guess to save reallocations, and the
    // string still grows when lines are shorter.
    out.reserve(file.size() + file.size() / 32);
    std::size_t start = 0;
    for (std::size_t lf = file.find('\n'); lf != std::string_view::npos;
         lf = file.find('\n', start)) {
        out.append(file.substr(start, lf - start));
        out.append("\r\n");
        start = lf + 1;
    }
    // Keeps the last line when the file does not end in LF. The returned view points into `copy`,
    // which must therefore outlive it and stay unchanged.
    out.append(file.substr(start));
    return out;
}

std::string StripBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return std::string(host);
}

// A text body that is HTML in fact: it opens with a tag the HTML body of mail uses.
bool LooksLikeHtml(std::string_view text) {
    // Only the first 4096 bytes are lowered and searched, which bounds the cost for a large body;
    // a tag may stand anywhere within them.
    const std::string head = LowerAscii(text.substr(0, 4096));
    for (const char* tag :
         {"<html", "<body", "<!doctype html", "<div", "<table", "<p>", "<a href"}) {
        if (head.find(tag) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Encoded words decoded and converted with their own charset; other bytes read as UTF-8 when
// they are well-formed, else as Latin-1.
std::string DecodedText(const std::string& raw) {
    CKV_HeaderEncoding encoding;
    char charset[CKV_HeaderEncoding::kCharsetNameSize] = {};
    // `decoded` stays null for text without encoded words, and `charset` then stays empty, so the
    // choice of code page below can tell the two cases apart.
    const char* decoded = encoding.HoldsEncodedWords(raw.c_str()) != 0
                              ? encoding.DecodeWords(raw.c_str(), charset)
                              : nullptr;
    std::string text = decoded != nullptr ? std::string(decoded) : raw;
    uint32_t codePage = 65001;
    if (decoded != nullptr && charset[0] != '\0') {
        codePage = static_cast<uint32_t>(LookupCharset(charset)->codePage);
    } else if (!quorlen::IsValidUtf8(text)) {
        codePage = 28591;
    }
    // Text that claims to be UTF-8 but is not well-formed does not return here; it goes through
    // the conversion below like any other code page.
    if (codePage == 65001 && quorlen::IsValidUtf8(text)) {
        return text;
    }
    std::u16string wide;
    platform::AppendMultiByteAsWide(codePage, text, wide);
    return quorlen::ToUtf8(wide);
}

// Splits at commas outside quotes, comments and angle brackets.
std::vector<std::string> SplitAddressList(std::string_view value) {
    std::vector<std::string> parts(1);
    bool quoted = false;
    int comment = 0;
    bool angle = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            // An escaped character is copied along with its backslash, so that \" does not end the
            // quoted string. The backslash has to stay here because Unquoted removes it later.
            if (c == '\\' && i + 1 < value.size()) {
                parts.back().push_back(c);
                parts.back().push_back(value[++i]);
                continue;
            }
            quoted = c != '"';
        } else if (comment > 0) {
            // Counts depth, since comments nest: in "(a (b, c) d)" the comma is at depth 2 and the
            // comment ends only at the last parenthesis.
            comment += c == '(' ? 1 : (c == ')' ? -1 : 0);
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            comment = 1;
        } else if (c == '<') {
            angle = true;
        } else if (c == '>') {
            angle = false;
        } else if (c == ',' && !angle) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(c);
    }
    return parts;
}

// Drops quotes and resolves backslash pairs, so "A \"B\"" written in quotes comes out as A "B".
// The final trim removes blanks that stood just inside the quotes.
std::string Unquoted(std::string_view text) {
    text = TrimWhite(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out.push_back(text[++i]);
        } else if (text[i] != '"') {
            out.push_back(text[i]);
        }
    }
    return std::string(TrimWhite(out));
}

// `seen` maps a value to its index in `list`, not to a pointer, because push_back may move the
// elements. Both must be changed only together, or the indexes point at the wrong entries.
void AddIndicator(std::vector<Indicator>& list, std::map<std::string, std::size_t>& seen,
                  const std::string& value, const std::string& where) {
    if (value.empty()) {
        return;
    }
    // emplace leaves an existing entry alone, so list.size() is stored only for a new value, where
    // it is the index the push_back below fills.
    const auto [it, added] = seen.emplace(value, list.size());
    if (added) {
        list.push_back(Indicator{value, {where}});
        return;
    }
    std::vector<std::string>& places = list[it->second].where;
    // A place is recorded once per value, and places beyond the limit are dropped without a trace.
    if (places.size() < kMaxPlaces &&
        std::find(places.begin(), places.end(), where) == places.end()) {
        places.push_back(where);
    }
}

// Collects indicators without duplicates, one index map per kind. It writes into the Indicators it
// was given, which must outlive it; the maps start empty, so entries already in those lists would
// not be recognised as duplicates.
class IndicatorSet {
  public:
    explicit IndicatorSet(Indicators& out) : out_(out) {}
    void Url(const std::string& url, const std::string& where) {
        AddIndicator(out_.urls, urls_, url, where);
    }
    void Host(const std::string& host, const std::string& where) {
        if (host.empty()) {
            return;
        }
        // A host written as an address goes to the IP list, and a name without a dot, such as
        // "localhost", is dropped as no usable domain.
        if (IsIpAddress(host)) {
            AddIndicator(out_.ips, ips_, host, where);
        } else if (host.find('.') != std::string::npos) {
            AddIndicator(out_.domains, domains_, host, where);
        }
    }
    void Ip(const std::string& ip, const std::string& where) {
        AddIndicator(out_.ips, ips_, ip, where);
    }
    void Email(const std::string& email, const std::string& where) {
        // Lowered so that the same address in different letter case becomes one entry.
        AddIndicator(out_.emails, emails_, LowerAscii(email), where);
    }
    void Hash(const std::string& hash, const std::string& where) {
        AddIndicator(out_.hashes, hashes_, hash, where);
    }

  private:
    Indicators& out_;
    std::map<std::string, std::size_t> urls_, domains_, ips_, emails_, hashes_;
};

// Looks for a run of letters, digits, "-" or "_" after the host, so a long host name does not
// count. Any other character restarts the run: in "?id=abc", "id" and "abc" are separate runs.
bool HasLongToken(std::string_view url) {
    const std::size_t host = url.find("//");
    const std::size_t path =
        url.find_first_of("/?#", host == std::string_view::npos ? 0 : host + 2);
    if (path == std::string_view::npos) {
        return false;
    }
    std::size_t run = 0;
    for (const char c : url.substr(path)) {
        const bool token = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
        run = token ? run + 1 : 0;
        if (run >= kLongToken) {
            return true;
        }
    }
    return false;
}

// Looks only after the host, so the "@" that ends a user part is not mistaken for a recipient's
// address. "%40" is the escaped form of "@".
bool HoldsAddress(std::string_view url) {
    const std::size_t host = url.find("//");
    const std::size_t path =
        url.find_first_of("/?#", host == std::string_view::npos ? 0 : host + 2);
    if (path == std::string_view::npos) {
        return false;
    }
    const std::string rest = LowerAscii(url.substr(path));
    return rest.find('@') != std::string::npos || rest.find("%40") != std::string::npos;
}

// Groups the resources that load themselves by host, in the order the hosts first appear. Links a
// reader has to click are left out, as they report nothing when the message is opened.
std::vector<TrackingHost> TrackingOf(const std::vector<Link>& links) {
    std::vector<TrackingHost> hosts;
    std::map<std::string, std::size_t> index;
    for (const Link& link : links) {
        if (!link.loadsItself || link.host.empty()) {
            continue;
        }
        const auto [it, added] = index.emplace(link.host, hosts.size());
        if (added) {
            hosts.push_back(TrackingHost{link.host, link.domain, {}, false, {}});
        }
        // This reference is good for one pass of the loop only, since a later push_back may move
        // the elements.
        TrackingHost& host = hosts[it->second];
        // Only the stored URLs are capped; links beyond the cap still add their reasons and can
        // still mark the host as a pixel.
        if (host.urls.size() < 50) {
            host.urls.push_back(link.href);
        }
        auto reason = [&host](const char* why) {
            if (std::find(host.reasons.begin(), host.reasons.end(), why) == host.reasons.end()) {
                host.reasons.emplace_back(why);
            }
        };
        const bool image = link.tag == "img" || link.tag == "input";
        // Only a tiny or hidden image sets `pixel`, which is what makes Analyze raise a warning;
        // the two URL checks below just add reasons.
        if (image && link.tiny) {
            host.pixel = true;
            reason("1x1 image");
        }
        if (image && link.hidden) {
            host.pixel = true;
            reason("hidden image");
        }
        if (HoldsAddress(link.href)) {
            reason("e-mail address in the URL");
        }
        if (HasLongToken(link.href)) {
            reason("long token in the URL");
        }
    }
    return hosts;
}

// The message's own time, offline: when the newest hop that gives a time says it arrived, else
// its Date.
SignatureClock MessageClock(const ReceivedChain& received, std::string_view date) {
    // The hops run from oldest to newest, so the walk starts at the end and passes over hops
    // without a time.
    for (auto hop = received.hops.rbegin(); hop != received.hops.rend(); ++hop) {
        if (hop->time) {
            return {hop->time->utcSeconds, "newest Received hop"};
        }
    }
    if (const std::optional<MailDate> written = ParseMailDate(date)) {
        return {written->utcSeconds, "Date"};
    }
    return {};
}

// What the ARC chain comes to: its structure, the seals and the newest message signature.
void JudgeArc(ArcChain& arc) {
    if (arc.sets.empty()) {
        arc.chain = "none";
        return;
    }
    // ReadArc stores the sets by rising instance, so the last one is the newest.
    const ArcSet& newest = arc.sets.back();
    // This comes before the structure check because ReadArc also counts cv=fail as a structural
    // problem, and the message about the seal's own verdict would be lost.
    if (newest.chainValidation == "fail") {
        arc.chain = "fail";
        arc.detail = "the newest seal (i=" + std::to_string(newest.instance) +
                     ") says the chain had already failed (cv=fail)";
        return;
    }
    if (arc.structure != "complete") {
        arc.chain = "fail";
        arc.detail = "the structure is broken: " + arc.structure;
        return;
    }
    // Only the newest message signature must hold: a later hop may change what older ones
    // signed. Every seal must hold.
    std::vector<std::string> unverified;
    bool keyMissing = false;
    // Sorts one check into three outcomes. A definite failure sets the chain's verdict and returns
    // false, which tells the caller to stop; a pass adds nothing; anything else is noted as
    // unverified and the walk goes on, since a later check may still fail.
    const auto weigh = [&](const DkimCheck& check, const std::string& what) {
        if (check.signature == "fail" || check.signature == "key revoked" ||
            check.signature == "expired") {
            arc.chain = "fail";
            arc.detail = what +
                         (check.signature == "expired" ? " has expired" : " does not verify") +
                         (check.detail.empty() ? "" : ": " + check.detail);
            return false;
        }
        if (check.signature != "pass") {
            unverified.push_back(what + " (" + check.signature + ")");
            keyMissing = keyMissing || check.signature == "no key";
        }
        return true;
    };
    if (newest.messageSignature) {
        // The body hash is looked at first, because a changed body fails the chain even where the
        // signature itself could not be checked for want of a key.
        if (newest.messageSignature->bodyHash == "mismatch") {
            arc.chain = "fail";
            arc.detail = "the newest message signature's body hash does not match";
            return;
        }
        if (!weigh(*newest.messageSignature,
                   "the message signature i=" + std::to_string(newest.instance))) {
            return;
        }
    }
    // Seals are weighed from newest to oldest, so the detail names the newest one that fails.
    for (auto set = arc.sets.rbegin(); set != arc.sets.rend(); ++set) {
        if (set->seal && !weigh(*set->seal, "the seal i=" + std::to_string(set->instance))) {
            return;
        }
    }
    if (unverified.empty()) {
        arc.chain = "pass";
        return;
    }
    // A key that does not serve, or an algorithm not known here, is no missing key.
    arc.chain = keyMissing ? "not verified: no key" : "not verified";
    // Joins what could not be checked, for example "the message signature i=2 (no key), the seal
    // i=1 (no key)".
    for (const std::string& what : unverified) {
        arc.detail += (arc.detail.empty() ? "" : ", ") + what;
    }
}

// Gathers the three kinds of ARC field into sets by instance number, then judges the structure,
// then checks the seals. The seals have to wait for the first pass, as each one covers fields of
// the sets below it, which may stand anywhere in the header.
void ReadArc(const RawHeader& header, const DkimKeys& keys, ArcChain& arc) {
    std::map<int32_t, ArcSet> sets;
    bool malformed = false;
    const auto& fields = header.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const RawField& field = fields[i];
        const bool seal = EqualsIgnoringCase(field.name, "ARC-Seal");
        const bool signature = EqualsIgnoringCase(field.name, "ARC-Message-Signature");
        const bool results = EqualsIgnoringCase(field.name, "ARC-Authentication-Results");
        if (!seal && !signature && !results) {
            continue;
        }
        int32_t instance = 0;
        if (results) {
            instance = ParseAuthResults(field.Value(), true).arcInstance;
        } else {
            const TagList tags(field.RawValue());
            // A missing or non-numeric i= tag gives 0, which the range check below rejects.
            instance = std::atoi(tags.Compact("i").value_or("0").c_str());
        }
        if (instance < 1 || instance > 50) {
            // The field is skipped but remembered, so that sets which look whole without it are
            // still not reported as complete.
            malformed = true;
            continue;
        }
        ArcSet& set = sets[instance];
        set.instance = instance;
        if (seal) {
            // Of a repeated field the first in header order is kept; the second only marks the
            // chain as malformed. The seal and results branches follow the same rule as the
            // message signature.
            malformed = malformed || set.hasSeal;
            if (!set.hasSeal) {
                set.sealField = i;
                set.chainValidation =
                    LowerAscii(TagList(field.RawValue()).Compact("cv").value_or(""));
            }
            set.hasSeal = true;
        } else if (signature) {
            malformed = malformed || set.hasMessageSignature;
            if (!set.hasMessageSignature) {
                set.messageSignatureField = i;
                set.messageSignature = CheckDkimSignature(header, i, keys);
            }
            set.hasMessageSignature = true;
        } else {
            malformed = malformed || set.hasResults;
            if (!set.hasResults) {
                set.resultsField = i;
            }
            set.hasResults = true;
        }
    }
    // Without a usable set `arc` is left as it was, and JudgeArc turns the empty list into "none".
    if (sets.empty()) {
        return;
    }
    std::string problem;
    int32_t expected = 1;
    for (auto& [instance, set] : sets) {
        // The map runs in rising order, so a gap shows as a number other than the expected one.
        // With sets 1 and 3, `expected` has already moved on to 3 when the text is built, hence
        // the - 1 that names instance 2.
        if (instance != expected++) {
            problem = "instance " + std::to_string(expected - 1) + " is missing";
            break;
        }
        if (!set.hasSeal || !set.hasMessageSignature || !set.hasResults) {
            problem = "set " + std::to_string(instance) + " lacks one of its three fields";
            break;
        }
        // The first set has no earlier chain to judge and must say cv=none; each later one must
        // say cv=pass.
        const std::string wanted = instance == 1 ? "none" : "pass";
        if (set.chainValidation != wanted) {
            problem = "set " + std::to_string(instance) + " has cv=" + set.chainValidation;
            break;
        }
    }
    // Reported only when no more precise problem was found above.
    if (problem.empty() && malformed) {
        problem = "a set has a field twice or a bad instance number";
    }
    arc.structure = problem.empty() ? "complete" : problem;
    // Each seal signs every set up to its own, oldest first; one is checked only while the sets
    // below it are whole.
    std::vector<std::size_t> sealed;
    int32_t next = 1;
    for (auto& [instance, set] : sets) {
        // Stops at the first gap or incomplete set, leaving the seals from there on unset, and
        // JudgeArc skips those. A wrong cv value does not stop the walk.
        if (instance != next++ || !set.hasSeal || !set.hasMessageSignature || !set.hasResults) {
            break;
        }
        // The order is results, message signature, seal. For set 2 the list passed holds the three
        // fields of set 1 followed by the results and signature of set 2; its own seal is passed
        // apart and joins the list only afterwards, for set 3.
        sealed.push_back(set.resultsField);
        sealed.push_back(set.messageSignatureField);
        set.seal = CheckArcSeal(header, set.sealField, sealed, keys);
        sealed.push_back(set.sealField);
    }
    for (auto& [instance, set] : sets) {
        arc.sets.push_back(std::move(set));
    }
}

// For each field, how many Received fields sit below it: which hop added it, from 1 at the
// bottom, 0 for one the sender wrote.
std::vector<int32_t> ReceivedBelow(const RawHeader& header) {
    const auto& fields = header.Fields();
    std::vector<int32_t> below(fields.size(), 0);
    int32_t count = 0;
    // Walks from the bottom field up. The test comes before the decrement, so the unsigned index
    // ends at 0 and an empty header runs no pass.
    for (std::size_t i = fields.size(); i-- > 0;) {
        // Stored before counting, so a Received field does not count itself. Read from the top,
        // Received, Authentication-Results, Received, From gives 1, 1, 0, 0.
        below[i] = count;
        count += EqualsIgnoringCase(fields[i].name, "Received") ? 1 : 0;
    }
    return below;
}

std::string AngleContent(std::string_view value) {
    const std::size_t open = value.find('<');
    // Searched from the "<" on, so a stray ">" before it is ignored. "<>" gives an empty string,
    // and a value without a full pair is returned whole, trimmed.
    const std::size_t close = value.find('>', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return std::string(TrimWhite(value));
    }
    return std::string(TrimWhite(value.substr(open + 1, close - open - 1)));
}

// Compares the From domain with the domains that DKIM and SPF speak for. It reads the addresses,
// DKIM checks and authentication results, so Analyze must have filled those first.
void FillAlignment(MessageAnalysis& analysis, const RawHeader& header) {
    Alignment& alignment = analysis.alignment;
    for (const MailAddress& address : analysis.addresses) {
        // Only the first From address counts, even when the field lists several.
        if (address.field == "From") {
            alignment.fromDomain = address.domain;
            break;
        }
    }
    alignment.fromOrganizationalDomain = RegistrableDomain(alignment.fromDomain);
    const auto check = [&alignment](const std::string& domain, std::string source,
                                    std::string standing) {
        AlignmentCheck out;
        out.domain = NormalDomain(domain);
        out.source = std::move(source);
        // The tests for empty keep two missing domains from counting as equal. With From at
        // news.example.com and a signature by example.com, strict is false and relaxed is true,
        // since both share the registrable domain example.com.
        out.strict = !out.domain.empty() && out.domain == alignment.fromDomain;
        out.relaxed = !out.domain.empty() && !alignment.fromOrganizationalDomain.empty() &&
                      RegistrableDomain(out.domain) == alignment.fromOrganizationalDomain;
        out.standing = std::move(standing);
        return out;
    };
    for (const DkimCheck& dkim : analysis.dkim) {
        alignment.dkim.push_back(check(
            dkim.domain, "dkim", "body hash " + dkim.bodyHash + ", signature " + dkim.signature));
    }
    const std::string returnPath = AddressDomain(AngleContent(header.FirstValue("Return-Path")));
    // The empty return path "<>" of a bounce has no domain and adds no entry.
    if (!returnPath.empty()) {
        alignment.spf.push_back(check(returnPath, "return-path", "SPF needs DNS"));
    }
    for (const AuthResultsField& field : analysis.authenticationResults) {
        for (const AuthResult& result : field.results) {
            if (result.method != "spf") {
                continue;
            }
            // The property may hold a full address or a bare domain, so both readings are tried
            // before falling back to the name given in HELO.
            std::string domain = AddressDomain(Property(result, "smtp.mailfrom"));
            if (domain.empty()) {
                domain = NormalDomain(Property(result, "smtp.mailfrom"));
            }
            if (domain.empty()) {
                domain = NormalDomain(Property(result, "smtp.helo"));
            }
            if (!domain.empty()) {
                alignment.spf.push_back(check(domain,
                                              "smtp.mailfrom claimed by " + field.authservId,
                                              "spf=" + result.result + " (claimed)"));
            }
        }
    }
}

// One sign is enough: a list field, a bulk precedence, a calendar class or type, or an automatic
// submission.
bool IsListOrNotification(const RawHeader& header) {
    if (!header.FirstValue("List-Id").empty() || !header.FirstValue("List-Post").empty() ||
        !header.FirstValue("List-Unsubscribe").empty()) {
        return true;
    }
    const std::string precedence = LowerAscii(header.FirstValue("Precedence"));
    if (precedence == "list" || precedence == "bulk") {
        return true;
    }
    const std::string contentClass = LowerAscii(header.FirstValue("Content-Class"));
    if (contentClass.find("calendarmessage") != std::string::npos) {
        return true;
    }
    const std::string type = LowerAscii(header.FirstValue("Content-Type"));
    // Content-Type can carry parameters such as a charset after the type, so it is searched rather
    // than compared whole.
    return type.find("text/calendar") != std::string::npos ||
           header.FirstValue("Auto-Submitted").starts_with("auto-generated");
}

// Copies values out of the finished analysis, each with the place it was found. It must run after
// the steps that fill hops, addresses, links, DKIM checks and attachments.
void FillIndicators(MessageAnalysis& analysis) {
    IndicatorSet set(analysis.indicators);
    for (std::size_t i = 0; i < analysis.received.hops.size(); ++i) {
        const Hop& hop = analysis.received.hops[i];
        // Hops are numbered from 1, starting at the oldest.
        const std::string where = "received:hop " + std::to_string(i + 1);
        set.Ip(hop.ip, where);
        if (!IsIpAddress(StripBrackets(hop.from))) {
            set.Host(NormalDomain(hop.from), where);
        }
    }
    for (const MailAddress& address : analysis.addresses) {
        set.Email(address.address, "header:" + address.field);
        set.Host(address.domain, "header:" + address.field);
    }
    for (const Link& link : analysis.links) {
        if (link.href.starts_with("mailto:") || link.href.starts_with("MAILTO:")) {
            std::string address = link.href.substr(7);
            address = address.substr(0, address.find_first_of("?,"));
            set.Email(address, link.where);
        } else if (!link.host.empty()) {
            set.Url(link.href, link.where);
        }
        // Outside the branches on purpose, as a mailto link has a host too, namely the domain of
        // its address.
        set.Host(link.host, link.where);
    }
    for (const DkimCheck& dkim : analysis.dkim) {
        set.Host(dkim.domain, "header:DKIM-Signature");
    }
    for (const AttachmentReport& attachment : analysis.attachments) {
        const std::string where = "attachment:" + attachment.name;
        set.Hash(attachment.sha256, where + " (sha256)");
        set.Hash(attachment.sha1, where + " (sha1)");
        set.Hash(attachment.md5, where + " (md5)");
    }
}

}  // namespace

std::vector<MailAddress> MessageAnalyzer::ParseAddresses(std::string_view field,
                                                         std::string_view value) {
    std::vector<MailAddress> out;
    // The value is split before anything is decoded, so a comma inside an encoded word cannot
    // divide a display name.
    for (const std::string& part : SplitAddressList(value)) {
        std::string_view text = TrimWhite(part);
        if (text.empty()) {
            continue;
        }
        MailAddress address;
        address.field = std::string(field);
        // The last "<" opens the address, so an earlier one stays part of the display name.
        const std::size_t open = text.rfind('<');
        if (open != std::string_view::npos) {
            const std::size_t close = text.find('>', open);
            // When the closing ">" is missing, the address runs to the end of the text.
            address.address = std::string(TrimWhite(text.substr(
                open + 1, (close == std::string_view::npos ? text.size() : close) - open - 1)));
            address.display = DecodedText(Unquoted(text.substr(0, open)));
        } else {
            // "a@b (Name)" or a bare address.
            const std::size_t comment = text.find('(');
            address.address = std::string(TrimWhite(text.substr(0, comment)));
            if (comment != std::string_view::npos) {
                std::string_view inner = text.substr(comment + 1);
                // Cut at the last ")", which keeps nested parentheses in the name; without one the
                // rest of the text is taken.
                inner = inner.substr(0, inner.rfind(')'));
                address.display = DecodedText(std::string(TrimWhite(inner)));
            }
        }
        address.domain = AddressDomain(address.address);
        out.push_back(std::move(address));
    }
    return out;
}

MessageAnalysis MessageAnalyzer::Analyze(std::string_view file, CKV_Msg& message,
                                         const DkimKeys& keys) {
    MessageAnalysis analysis;
    analysis.fileSize = file.size();
    // The digest covers the file as stored, not the converted form, so it matches a hash taken of
    // the file on disk.
    analysis.fileSha256 = Digest::HexOf(DigestKind::Sha256, file);
    std::string copy;
    // `wire` may point into `copy`, so `copy` is declared outside and lives until the analysis
    // returns.
    const std::string_view wire = WireForm(file, copy);
    const RawHeader header(wire);
    const auto& fields = header.Fields();

    std::vector<std::string> received;
    for (const RawField* field : header.Named("Received")) {
        received.push_back(field->Value());
    }
    analysis.received = BuildReceivedChain(received, header.FirstValue("Date"));

    const std::vector<int32_t> receivedBelow = ReceivedBelow(header);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const RawField& field = fields[i];
        const bool results = EqualsIgnoringCase(field.name, "Authentication-Results");
        const bool arcResults = EqualsIgnoringCase(field.name, "ARC-Authentication-Results");
        if (results || arcResults) {
            AuthResultsField parsed = ParseAuthResults(field.Value(), arcResults);
            parsed.fieldIndex = i;
            parsed.addedByHop = receivedBelow[i];
            // With no Received field beneath it, the field may have been in the message before the
            // first recorded hop, so the sender could have written it.
            parsed.forgeable = parsed.addedByHop == 0;
            analysis.authenticationResults.push_back(std::move(parsed));
        } else if (EqualsIgnoringCase(field.name, "Received-SPF")) {
            ReceivedSpf spf = ParseReceivedSpf(field.Value());
            spf.addedByHop = receivedBelow[i];
            spf.forgeable = spf.addedByHop == 0;
            analysis.receivedSpf.push_back(std::move(spf));
        } else if (EqualsIgnoringCase(field.name, "DKIM-Signature")) {
            if (analysis.dkim.size() < kMaxSignatures) {
                analysis.dkim.push_back(CheckDkimSignature(header, i, keys));
            } else {
                // Signatures over the limit are counted rather than silently dropped, so the
                // report can tell that some were not checked.
                ++analysis.uncheckedSignatures;
            }
        }
    }
    ReadArc(header, keys, analysis.arc);
    const SignatureClock clock = MessageClock(analysis.received, header.FirstValue("Date"));
    // Times are judged before JudgeArc runs, because its verdict looks for signatures marked
    // "expired".
    for (DkimCheck& check : analysis.dkim) {
        JudgeSignatureTimes(check, clock);
    }
    for (ArcSet& set : analysis.arc.sets) {
        // Pointers to the two optionals let one loop update them in place; either may be unset,
        // for instance a seal above a broken set.
        for (std::optional<DkimCheck>* check : {&set.messageSignature, &set.seal}) {
            if (*check) {
                JudgeSignatureTimes(**check, clock);
            }
        }
    }
    JudgeArc(analysis.arc);

    for (const char* name : {"From", "Sender", "Reply-To", "Return-Path", "To", "Cc"}) {
        for (const RawField* field : header.Named(name)) {
            for (MailAddress& address : ParseAddresses(name, field->Value())) {
                // Drops entries without an address, such as the "<>" of a bounce's Return-Path.
                if (!address.address.empty()) {
                    analysis.addresses.push_back(std::move(address));
                }
            }
        }
    }
    analysis.messageIdDomain = AddressDomain(AngleContent(header.FirstValue("Message-ID")));
    analysis.listOrNotification = IsListOrNotification(header);
    FillAlignment(analysis, header);

    // Links: the HTML body, the text body, the header fields that carry URIs, text attachments.
    const std::string_view html = message.HtmlBodyBytes();
    for (Link& link : LinkFinder::FromHtml(html, "html")) {
        analysis.links.push_back(std::move(link));
    }
    // A message that is a single HTML part gives it as its text body.
    const std::string_view text = message.TextBodyBytes();
    // Skipping equal bodies keeps the same links from being listed twice.
    if (text != html) {
        const bool textIsHtml =
            LowerAscii(header.FirstValue("Content-Type")).starts_with("text/html") ||
            LooksLikeHtml(text);
        // A text body that is really HTML is parsed as such and labelled "html", so its hidden and
        // mismatched links are found as well.
        for (Link& link :
             textIsHtml ? LinkFinder::FromHtml(text, "html") : LinkFinder::FromText(text, "text")) {
            analysis.links.push_back(std::move(link));
        }
    }
    for (const char* name : {"List-Unsubscribe", "List-Post", "List-Help", "List-Subscribe",
                             "List-Archive", "List-Owner"}) {
        for (const RawField* field : header.Named(name)) {
            for (Link& link : LinkFinder::FromHeader(name, field->Value())) {
                analysis.links.push_back(std::move(link));
            }
        }
    }
    analysis.attachments = AttachmentTriage::Run(message, analysis.attachmentsOmitted);
    for (AttachmentReport& attachment : analysis.attachments) {
        for (Link& link : attachment.links) {
            // Copied, not moved, because the attachment's own report keeps its links.
            analysis.links.push_back(link);
        }
    }
    // The cut comes after all sources are gathered, and attachment links go first because they
    // were added last. Tracking, sender checks and indicators below see only the links that
    // remain, while linksOmitted holds the number dropped.
    if (analysis.links.size() > kMaxLinks) {
        analysis.linksOmitted = static_cast<int32_t>(analysis.links.size() - kMaxLinks);
        analysis.links.resize(kMaxLinks);
    }
    analysis.tracking = TrackingOf(analysis.links);

    SenderChecks::Run(analysis, analysis.warnings);
    for (const AttachmentReport& attachment : analysis.attachments) {
        for (const Finding& finding : attachment.warnings) {
            Finding copy = finding;
            copy.rule = "attachment-" + finding.rule;
            // Puts the attachment's name first among the values, unless the finding already begins
            // with it.
            if (copy.values.empty() || copy.values.front() != attachment.name) {
                copy.values.insert(copy.values.begin(), attachment.name);
            }
            copy.text = attachment.name + ": " + finding.text;
            analysis.warnings.push_back(std::move(copy));
        }
    }
    for (const TrackingHost& host : analysis.tracking) {
        if (host.pixel) {
            analysis.warnings.push_back(
                Finding{Level::Low,
                        "tracking-pixel",
                        {host.host, host.urls.front()},
                        host.host + " would learn that the message was read"});
        }
    }
    // Highest level first. The sort is stable, so warnings of equal level keep the order they were
    // added in: sender checks, attachments, tracking pixels.
    std::stable_sort(analysis.warnings.begin(), analysis.warnings.end(),
                     [](const Finding& a, const Finding& b) { return a.level > b.level; });
    FillIndicators(analysis);
    return analysis;
}

}  // namespace quorlen::analysis
