/*
 * Writes a message analysis as one compact JSON object, appended straight to the caller's string.
 * AppendAnalysisJson puts a Writer over that string and hands it to Members, which goes through
 * the analysis and calls a helper for most nested parts; all of them write through the same
 * Writer, so the order of calls is the order of the output. The Writer keeps one comma flag
 * instead of a stack of open containers, so callers must pair every Begin with its End and, inside
 * an object, call Key before each bare value. Texts are copied or escaped depending on what
 * PlainUtf8 finds.
 */
#include "tools/analysis_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace dump {

namespace {

using namespace quorlen::analysis;

// True when `text` is well-formed UTF-8 without a character JSON must escape: it goes out as it
// is. (Well-formed: no overlong form, no surrogate, nothing past U+10FFFF.)
bool PlainUtf8(std::string_view text) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // At the top of each round p stands at the first byte of a character, and everything before it
    // has passed.
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            // These are the ASCII characters JSON cannot hold bare: controls, the quote and the
            // backslash. 0x7F passes, as the compact dump leaves it alone too.
            if (c < 0x20 || c == '"' || c == '\\') {
                return false;
            }
            ++p;
            continue;
        }
        std::size_t length = 0;
        // The bounds are for the second byte only. Some lead bytes narrow them, while the third
        // and fourth bytes may be anything from 0x80 to 0xBF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 could only start overlong forms, so they fall to the final else, together
        // with stray continuation bytes 0x80 to 0xBF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // E0 80 80 would be an overlong form of U+0000, so E0 needs at least A0 next.
            low = c == 0xE0 ? 0xA0 : 0x80;
            // ED A0 80 would be the surrogate U+D800, so ED allows at most 9F next.
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // F0 80 80 80 would again be overlong, so F0 needs at least 90 next.
            low = c == 0xF0 ? 0x90 : 0x80;
            // F4 90 80 80 would be U+110000, one past the last code point.
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The remaining length must be tested first, as it keeps the reads of p[1] and p[k] inside
        // the text. A text that ends in E2 82 has 2 bytes left where 3 are needed and fails here.
        if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

// The object written straight into the line, member by member, in the layout and with the
// escapes of nlohmann's compact dump that the line had when it was built as a tree: building
// the tree cost more than the rest of writing the line.
class Writer {
  public:
    // Keeps a reference and only appends, so the string must outlive the Writer and what it
    // already holds stays.
    explicit Writer(std::string& out) : out_(out) {}

    // The comma belongs to the outer container, so Separate runs before the flag is set for the
    // new, still empty object.
    void BeginObject() {
        Separate();
        out_.push_back('{');
        first_ = true;
    }
    // Once closed, the object is itself an element of whatever holds it, so the next sibling needs
    // a comma. That holds for an empty object too, and it is why no stack of levels is needed.
    void EndObject() {
        out_.push_back('}');
        first_ = false;
    }
    void BeginArray() {
        Separate();
        out_.push_back('[');
        first_ = true;
    }
    void EndArray() {
        out_.push_back(']');
        first_ = false;
    }
    // Sets the flag again after the colon so that the value's own Separate writes no comma. For
    // a=1, b=2: the first key gets no comma, 1 gets none and clears the flag, the second key gets
    // one, and the result is {"a":1,"b":2}.
    Writer& Key(std::string_view key) {
        Separate();
        Quoted(key);
        out_.push_back(':');
        first_ = true;
        return *this;
    }

    void String(std::string_view text) {
        Separate();
        Quoted(text);
    }
    void Bool(bool value) {
        Separate();
        out_ += value ? "true" : "false";
    }
    void Null() {
        Separate();
        out_ += "null";
    }
    template <typename Integer>
    void Number(Integer value) {
        Separate();
        // The longest 64-bit values, 18446744073709551615 and -9223372036854775808, take 20
        // characters, so to_chars cannot run out of room. It writes no terminating zero, hence the
        // append by range.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        out_.append(digits, result.ptr);
    }
    void Strings(const std::vector<std::string>& texts) {
        BeginArray();
        for (const std::string& text : texts) {
            String(text);
        }
        EndArray();
    }

    // Members of the common shapes.
    void Member(std::string_view key, std::string_view text) { Key(key).String(text); }
    // Needed for literals and other C strings: without it a pointer would convert to bool in
    // preference to string_view, and the member would read true.
    void Member(std::string_view key, const char* text) { Key(key).String(text); }
    void Member(std::string_view key, const std::string& text) { Key(key).String(text); }
    void Member(std::string_view key, bool value) { Key(key).Bool(value); }
    // The integer overloads take these exact types. An unsigned 32-bit argument converts equally
    // well to several of them and does not compile until the caller picks one.
    void Member(std::string_view key, int32_t value) { Key(key).Number(value); }
    void Member(std::string_view key, int64_t value) { Key(key).Number(value); }
    void Member(std::string_view key, uint64_t value) { Key(key).Number(value); }
    void Member(std::string_view key, const std::vector<std::string>& texts) {
        Key(key).Strings(texts);
    }
    // The key is written whether or not there is a value, so a missing value shows as null and the
    // member never drops out.
    template <typename Value>
    void Member(std::string_view key, const std::optional<Value>& value) {
        Key(key);
        if (value) {
            // Decided at compile time because to_chars takes no bool; every other Value must be an
            // integer type that Number accepts.
            if constexpr (std::is_same_v<Value, bool>) {
                Bool(*value);
            } else {
                Number(*value);
            }
        } else {
            Null();
        }
    }
    // A text, or null when it is empty.
    void TextOrNull(std::string_view key, std::string_view text) {
        // Written in both cases, so the member is present even without a text.
        Key(key);
        if (text.empty()) {
            Null();
        } else {
            String(text);
        }
    }

  private:
    // Puts the comma before an element rather than after it, so closing a container never has to
    // take one back. Every key and every value goes through here exactly once.
    void Separate() {
        if (!first_) {
            out_.push_back(',');
        }
        first_ = false;
    }

    // Used for keys as well as values, so names taken from a message are escaped like any other
    // text.
    void Quoted(std::string_view text) {
        if (PlainUtf8(text)) {
            out_.push_back('"');
            out_.append(text);
            out_.push_back('"');
            return;
        }
        // Escapes, and ill-formed bytes each replaced as the tree's dump replaced them.
        out_ += nlohmann::ordered_json(std::string(text))
                    .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }

    std::string& out_;
    // Starts true so that the first thing written follows the text already in the string without a
    // comma.
    bool first_ = true;
};

// Serves both the warnings of the whole message and those of a single attachment; an empty list
// gives an empty array.
void Findings(Writer& w, std::string_view key, const std::vector<Finding>& findings) {
    w.Key(key).BeginArray();
    for (const Finding& finding : findings) {
        w.BeginObject();
        w.Member("level", LevelName(finding.level));
        w.Member("rule", finding.rule);
        w.Member("values", finding.values);
        w.Member("text", finding.text);
        w.EndObject();
    }
    w.EndArray();
}

void Hops(Writer& w, const ReceivedChain& chain) {
    w.Key("hops").BeginArray();
    for (std::size_t i = 0; i < chain.hops.size(); ++i) {
        const Hop& hop = chain.hops[i];
        w.BeginObject();
        // Counted from 1 in the order of the chain. The braces give the uint64_t that picks the
        // Member overload.
        w.Member("index", uint64_t{i + 1});
        w.Member("from", hop.from);
        w.Member("from_detail", hop.fromDetail);
        w.Member("by", hop.by);
        w.TextOrNull("ip", hop.ip);
        w.Member("ip_private", hop.ipIsPrivate);
        w.Member("with", hop.with);
        w.Member("tls", hop.tls);
        w.Member("id", hop.id);
        w.Member("for", hop.forRecipient);
        w.Key("time");
        // This and local_time are two forms of the same time, so they are both texts or both null.
        // One branch must always write, because the key is already out.
        hop.time ? w.String(hop.time->IsoUtc()) : w.Null();
        w.Key("local_time");
        hop.time ? w.String(hop.time->IsoLocal()) : w.Null();
        w.Member("delay_seconds", hop.delaySeconds);
        w.Member("flags", hop.flags);
        w.Member("field", hop.field);
        w.EndObject();
    }
    w.EndArray();
}

// Properties by name, as an object holds them: a name given again keeps its first place and
// takes the later value.
void Properties(Writer& w, const std::vector<std::pair<std::string, std::string>>& properties) {
    // The views point into the caller's properties, which stay unchanged throughout. With a=1,
    // b=2, a=3 this ends up as a=3, b=2, so no name is written twice into the object.
    std::vector<std::pair<std::string_view, std::string_view>> unique;
    unique.reserve(properties.size());
    for (const auto& [name, value] : properties) {
        bool found = false;
        // A linear search keeps the order of first appearance, which a sorted map would lose.
        for (auto& kept : unique) {
            if (kept.first == name) {
                kept.second = value;
                found = true;
                break;
            }
        }
        if (!found) {
            unique.emplace_back(name, value);
        }
    }
    w.Key("properties").BeginObject();
    for (const auto& [name, value] : unique) {
        w.Member(name, value);
    }
    w.EndObject();
}

// Writes the same results twice: first by header field, in full, then by authserv_id, in short.
// The groups for the second listing are collected while the first is written, so the fields are
// walked once.
void Authentication(Writer& w, const MessageAnalysis& analysis) {
    w.Key("authentication").BeginObject();
    // The results of each authserv-id, the ids in the order they first come.
    std::vector<
        std::pair<std::string, std::vector<std::pair<const AuthResultsField*, const AuthResult*>>>>
        groups;
    w.Key("results").BeginArray();
    for (const AuthResultsField& field : analysis.authenticationResults) {
        w.BeginObject();
        w.Member("field", field.fieldName);
        w.Member("authserv_id", field.authservId);
        w.Member("arc_instance", field.arcInstance);
        w.Member("added_by_hop", field.addedByHop);
        w.Member("forgeable", field.forgeable);
        // A constant: these results are what a header field says, in contrast to the DKIM objects,
        // which carry checked_here.
        w.Member("claimed", true);
        w.Key("results").BeginArray();
        for (const AuthResult& result : field.results) {
            w.BeginObject();
            w.Member("method", result.method);
            w.Member("result", result.result);
            w.Member("reason", result.reason);
            Properties(w, result.properties);
            w.EndObject();
            // Results without an id share one group under this name; the field's own entry above
            // still shows the empty id.
            const std::string key = field.authservId.empty() ? "(none)" : field.authservId;
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& entry) { return entry.first == key; });
            if (group == groups.end()) {
                groups.emplace_back(
                    key, std::vector<std::pair<const AuthResultsField*, const AuthResult*>>());
                // emplace_back may move the groups and invalidates the end iterator that find_if
                // gave, so the iterator is taken afresh.
                group = groups.end() - 1;
            }
            // Plain pointers suffice, since they point into the analysis, which is const and
            // outlives this function. The field is kept with the result because hop and forgeable
            // belong to the field.
            group->second.emplace_back(&field, &result);
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    // A field without results has made no group, so it shows up under results only.
    w.Key("by_authserv_id").BeginObject();
    for (const auto& [key, entries] : groups) {
        w.Key(key).BeginArray();
        for (const auto& [field, result] : entries) {
            w.BeginObject();
            w.Member("hop", field->addedByHop);
            w.Member("forgeable", field->forgeable);
            w.Member("method", result->method);
            w.Member("result", result->result);
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();
    w.Key("received_spf").BeginArray();
    for (const ReceivedSpf& field : analysis.receivedSpf) {
        w.BeginObject();
        w.Member("result", field.result);
        w.Member("comment", field.comment);
        Properties(w, field.properties);
        w.Member("added_by_hop", field.addedByHop);
        w.Member("forgeable", field.forgeable);
        w.Member("claimed", true);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// The time a signature's t= and x= were judged against, and what it is; null without one.
void TimeReference(Writer& w, const DkimCheck& check) {
    // Written before the test, so the member exists either way and TimeReference must always
    // follow with one value.
    w.Key("time_reference");
    if (!check.referenceTime) {
        w.Null();
        return;
    }
    w.BeginObject();
    w.Member("source", check.timeReference);
    w.Member("time", quorlen::analysis::MailDate{*check.referenceTime, 0}.IsoUtc());
    w.EndObject();
}

// Writes a bare object without a key, so that it can stand as an element of the dkim array or as
// the value after message_signature.
void Dkim(Writer& w, const DkimCheck& check) {
    w.BeginObject();
    w.Member("domain", check.domain);
    w.Member("selector", check.selector);
    w.Member("algorithm", check.algorithm);
    // Joined as header/body, for example relaxed/simple, the form of the c= tag in a signature.
    w.Member("canonicalization", check.headerCanonicalization + "/" + check.bodyCanonicalization);
    w.Member("body_length", check.bodyLength);
    w.Member("canonical_body_size", check.canonicalBodySize);
    w.Member("body_hash", check.bodyHash);
    w.Member("signature", check.signature);
    w.Member("signed_headers", check.signedHeaders);
    w.Member("identity", check.identity);
    w.Member("signed_at", check.signedAt);
    w.Member("expires", check.expires);
    w.Member("expiry", check.expiry);
    w.Member("signed_in_future", check.signedInFuture);
    TimeReference(w, check);
    w.Member("detail", check.detail);
    w.Member("checked_here", true);
    w.EndObject();
}

// An ARC seal: it signs the sets up to its own and has no body hash.
void Seal(Writer& w, const DkimCheck& check) {
    w.BeginObject();
    w.Member("domain", check.domain);
    w.Member("selector", check.selector);
    w.Member("algorithm", check.algorithm);
    w.Member("signature", check.signature);
    w.Member("signed_at", check.signedAt);
    w.Member("signed_in_future", check.signedInFuture);
    TimeReference(w, check);
    w.Member("detail", check.detail);
    w.Member("checked_here", true);
    w.EndObject();
}

// Lists every check that was made, with its outcome; Best then reduces the same list to one word.
void Alignments(Writer& w, std::string_view key, const std::vector<AlignmentCheck>& checks) {
    w.Key(key).BeginArray();
    for (const AlignmentCheck& check : checks) {
        w.BeginObject();
        w.Member("domain", check.domain);
        w.Member("source", check.source);
        w.Member("relaxed", check.relaxed);
        w.Member("strict", check.strict);
        w.Member("standing", check.standing);
        w.EndObject();
    }
    w.EndArray();
}

// The strongest match in the list: one strict check settles it at once, otherwise any relaxed one
// counts, and an empty list gives none. A list with relaxed only, then strict, gives strict.
const char* Best(const std::vector<AlignmentCheck>& checks) {
    bool relaxed = false;
    for (const AlignmentCheck& check : checks) {
        if (check.strict) {
            return "strict";
        }
        relaxed = relaxed || check.relaxed;
    }
    return relaxed ? "relaxed" : "none";
}

// An empty list is still written as an empty array, so each kind of indicator is present in the
// output.
void Indicators(Writer& w, std::string_view key, const std::vector<Indicator>& list) {
    w.Key(key).BeginArray();
    for (const Indicator& indicator : list) {
        w.BeginObject();
        w.Member("value", indicator.value);
        w.Member("where", indicator.where);
        w.EndObject();
    }
    w.EndArray();
}

// Writes members into an object that the caller has opened and will close, which lets
// AppendAnalysisJson add the name after them.
void Members(Writer& w, const MessageAnalysis& analysis) {
    // Comes first, so a reader can tell the layout before anything else. It must be raised as its
    // declaration says when a member below changes meaning or goes away.
    w.Member("schema", kAnalysisSchema);
    w.Key("file").BeginObject();
    w.Member("size", analysis.fileSize);
    w.Member("sha256", analysis.fileSha256);
    w.EndObject();
    Hops(w, analysis.received);
    w.Key("transit").BeginObject();
    w.Member("total_seconds", analysis.received.totalTransitSeconds);
    w.Member("date_to_first_hop_seconds", analysis.received.dateToFirstHopSeconds);
    w.TextOrNull("first_external_ip", analysis.received.firstExternalIp);
    w.Member("skipped_fields", analysis.received.skippedFields);
    w.Member("omitted_fields", analysis.received.omittedFields);
    w.EndObject();
    Authentication(w, analysis);
    w.Key("dkim").BeginArray();
    for (const DkimCheck& check : analysis.dkim) {
        Dkim(w, check);
    }
    w.EndArray();
    w.Member("dkim_unchecked", analysis.uncheckedSignatures);
    w.Key("arc").BeginObject();
    w.Member("structure", analysis.arc.structure);
    w.Member("chain", analysis.arc.chain);
    w.Member("detail", analysis.arc.detail);
    w.Key("sets").BeginArray();
    for (const ArcSet& set : analysis.arc.sets) {
        w.BeginObject();
        w.Member("instance", set.instance);
        w.Member("cv", set.chainValidation);
        // Seal comes from the set's own flag, while seal_signature below holds the check and is
        // null when there is none.
        w.Member("seal", set.hasSeal);
        w.Key("message_signature");
        // The key is already written, so the branch without a signature has to write null to keep
        // the object well formed.
        set.messageSignature ? Dkim(w, *set.messageSignature) : w.Null();
        w.Key("seal_signature");
        set.seal ? Seal(w, *set.seal) : w.Null();
        w.Member("authentication_results", set.hasResults);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    const Alignment& alignment = analysis.alignment;
    w.Key("alignment").BeginObject();
    w.Member("from_domain", alignment.fromDomain);
    w.Member("from_organizational_domain", alignment.fromOrganizationalDomain);
    Alignments(w, "dkim", alignment.dkim);
    Alignments(w, "spf", alignment.spf);
    // The one-word outcome of the dkim list above; none also stands for a list without checks.
    w.Member("dkim_aligned", Best(alignment.dkim));
    w.Member("spf_aligned", Best(alignment.spf));
    w.Member("policy", alignment.policy);
    w.EndObject();
    w.Key("addresses").BeginArray();
    for (const MailAddress& address : analysis.addresses) {
        w.BeginObject();
        w.Member("field", address.field);
        w.Member("display", address.display);
        w.Member("address", address.address);
        w.Member("domain", address.domain);
        w.EndObject();
    }
    w.EndArray();
    w.Member("message_id_domain", analysis.messageIdDomain);
    w.Member("list_or_notification", analysis.listOrNotification);
    Findings(w, "warnings", analysis.warnings);
    w.Key("links").BeginArray();
    for (const Link& link : analysis.links) {
        w.BeginObject();
        w.Member("text", link.text);
        w.Member("href", link.href);
        w.Member("host", link.host);
        w.Member("domain", link.domain);
        w.Member("mismatch", link.mismatch);
        w.Member("shown_host", link.shownHost);
        w.Member("tag", link.tag);
        w.Member("where", link.where);
        w.Member("loads_itself", link.loadsItself);
        w.EndObject();
    }
    w.EndArray();
    w.Member("links_omitted", analysis.linksOmitted);
    w.Key("tracking").BeginArray();
    for (const TrackingHost& host : analysis.tracking) {
        w.BeginObject();
        w.Member("host", host.host);
        w.Member("domain", host.domain);
        w.Member("pixel", host.pixel);
        w.Member("reasons", host.reasons);
        w.Member("urls", host.urls);
        w.EndObject();
    }
    w.EndArray();
    // The five lists share one form, value and where, and differ only in their key.
    w.Key("indicators").BeginObject();
    Indicators(w, "urls", analysis.indicators.urls);
    Indicators(w, "domains", analysis.indicators.domains);
    Indicators(w, "ips", analysis.indicators.ips);
    Indicators(w, "emails", analysis.indicators.emails);
    Indicators(w, "hashes", analysis.indicators.hashes);
    w.EndObject();
    w.Key("attachments").BeginArray();
    for (const AttachmentReport& report : analysis.attachments) {
        w.BeginObject();
        w.Member("index", report.index);
        w.Member("name", report.name);
        w.Member("size", report.size);
        w.Member("md5", report.md5);
        w.Member("sha1", report.sha1);
        w.Member("sha256", report.sha256);
        w.Member("declared_type", report.declaredType);
        w.Member("extension_type", report.extensionType);
        w.Member("sniffed_type", report.sniffedType);
        w.Member("result", report.extractResult);
        // The attachment's own findings, nested in its object; they are not repeated from the
        // message's warnings by this code.
        Findings(w, "warnings", report.warnings);
        w.EndObject();
    }
    w.EndArray();
    w.Member("attachments_omitted", analysis.attachmentsOmitted);
}

}  // namespace

// Appends without clearing the string or ending the line, so the object can also stand as a
// member's value inside a longer JSON line. Separators and the newline are left to the caller.
void AppendAnalysisJson(const MessageAnalysis& analysis, std::string& out,
                        const std::string* name) {
    Writer w(out);
    w.BeginObject();
    Members(w, analysis);
    // Only a null pointer leaves the member out; an empty name is written as an empty text.
    if (name != nullptr) {
        w.Member("name", *name);
    }
    w.EndObject();
}

}  // namespace dump
