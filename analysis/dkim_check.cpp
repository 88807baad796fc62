/*
 * Turns one signature field into a DkimCheck by rebuilding the exact bytes its signer hashed and
 * signed. CheckDkimSignature and CheckArcSeal parse the field's tags, turn down algorithms they do
 * not know, and hand VerifyWithSuppliedKey a callback that gathers the signed fields. The
 * canonicalisation helpers feed both the body hash and that callback, and a single wrong byte from
 * them makes a good signature fail. JudgeSignatureTimes has to run after a check: it reads the
 * dates and the answer left there and may turn that answer into "expired".
 */
#include "analysis/dkim_check.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "analysis/tag_list.h"
#include "foundation/crypto_library.h"
#include "foundation/digest.h"

namespace quorlen::analysis {

namespace {

// CR and LF are left out on purpose: the callers cut lines or unfold them before runs of blanks
// are collapsed.
bool IsWsp(char c) {
    return c == ' ' || c == '\t';
}

// White space runs to one space, none at the end.
void AppendRelaxed(std::string& out, std::string_view text) {
    // A run is only remembered here and written once another character follows, so a run at the
    // end vanishes: "a \t b  " gives "a b". A run at the start does become one space, which
    // relaxed body lines keep and header values avoid by being trimmed first.
    bool space = false;
    for (const char c : text) {
        if (IsWsp(c)) {
            space = true;
            continue;
        }
        if (space) {
            out.push_back(' ');
        }
        space = false;
        out.push_back(c);
    }
}

// The field text with the value of its b= tag emptied, the rest byte for byte.
std::string WithoutSignatureValue(std::string_view whole, std::size_t valueStart) {
    // Walks the tags from just after the field's colon. The name must be exactly "b", which leaves
    // bh= alone: "bh=H; b=S; d=e" becomes "bh=H; b=; d=e". When b= is the last tag its value runs
    // to the end of the field, so the line end goes with it.
    std::size_t at = valueStart;
    while (at <= whole.size()) {
        std::size_t end = whole.find(';', at);
        if (end == std::string_view::npos) {
            end = whole.size();
        }
        std::size_t name = at;
        while (name < end && (IsWsp(whole[name]) || whole[name] == '\r' || whole[name] == '\n')) {
            ++name;
        }
        const std::size_t equals = whole.find('=', name);
        // The equals sign must lie inside this tag; without the bound, a piece that has none would
        // borrow the one of a later tag.
        if (equals != std::string_view::npos && equals < end) {
            std::string_view tag = TrimWhite(whole.substr(name, equals - name));
            if (tag == "b") {
                std::string out(whole.substr(0, equals + 1));
                out.append(whole.substr(end));
                return out;
            }
        }
        at = end + 1;
    }
    return std::string(whole);
}

// The simple form is the stored field untouched, folding included. The relaxed form lowers the
// name, unfolds the value and collapses its blanks: "Subject:  a\r\n\tb \r\n" becomes "subject:a
// b\r\n". `colon` is an offset into `whole`, so a caller that edits the field may only change what
// comes after it.
std::string CanonicalFieldText(std::string_view name, std::string_view whole, std::size_t colon,
                               bool relaxed) {
    if (!relaxed) {
        return std::string(whole);
    }
    std::string out = LowerAscii(TrimWhite(name));
    out.push_back(':');
    std::string unfolded;
    for (const char c : whole.substr(colon + 1)) {
        // Only the line break goes; the blank that starts a folded line stays and keeps the words
        // on either side apart.
        if (c != '\r' && c != '\n') {
            unfolded.push_back(c);
        }
    }
    std::string value;
    AppendRelaxed(value, TrimWhite(unfolded));
    out.append(value);
    out.append("\r\n");
    return out;
}

// OpenSSL is reached through Crypto(), so its objects are released through the same table and not
// by a directly linked free function.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { Crypto().EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const { Crypto().EVP_MD_CTX_free(context); }
};

// The text inside the double quotes of a zone-file record, joined; the text itself without any.
std::string UnquotedRecord(std::string_view text) {
    if (text.find('"') == std::string_view::npos) {
        return std::string(text);
    }
    // A long record is split into several quoted strings, which join with nothing between them:
    // "k=rsa; p=AB" "CD" gives k=rsa; p=ABCD. What stands outside the quotes, such as a record
    // name or parentheses, is dropped.
    std::string out;
    bool inside = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            inside = !inside;
        } else if (inside) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // string.
            if (text[i] == '\\' && i + 1 < text.size()) {
                ++i;
            }
            out.push_back(text[i]);
        }
    }
    return out;
}

// Either `key` is set or `problem` says why not. `revoked` sets a withdrawn key apart from an
// unreadable one, so that the caller can answer "key revoked" and not "key error".
struct KeyOutcome {
    Pkey key;
    std::string problem;  // empty when `key` is set
    bool revoked = false;
};

// Takes a PEM key as it is, and otherwise reads the text as a DNS key record. The record's k= must
// agree with the signature's algorithm, and a missing k= counts as rsa. A missing p= is an error,
// while an empty one is the owner's way of withdrawing the key.
KeyOutcome LoadKey(std::string_view record, bool ed25519) {
    KeyOutcome outcome;
    if (record.find("-----BEGIN") != std::string_view::npos) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(
            Crypto().BIO_new_mem_buf(record.data(), static_cast<int>(record.size())),
            Crypto().BIO_free);
        outcome.key.reset(Crypto().PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
        if (!outcome.key) {
            outcome.problem = "the PEM key does not read";
        }
        return outcome;
    }
    const TagList tags(UnquotedRecord(record));
    const std::string kind = LowerAscii(tags.Get("k").value_or("rsa"));
    if (kind != (ed25519 ? "ed25519" : "rsa")) {
        outcome.problem = "the key is of type " + kind;
        return outcome;
    }
    const std::optional<std::string> p = tags.Compact("p");
    if (!p) {
        outcome.problem = "the key record has no p=";
        return outcome;
    }
    if (p->empty()) {
        outcome.revoked = true;
        outcome.problem = "the key record has an empty p= (revoked)";
        return outcome;
    }
    const std::optional<std::string> der = DecodeBase64(*p);
    if (!der) {
        outcome.problem = "p= is not base64";
        return outcome;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(der->data());
    // An Ed25519 record carries the bare key bytes with no ASN.1 around them, so they go in raw;
    // RSA keys need a DER parser.
    if (ed25519) {
        outcome.key.reset(
            Crypto().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes, der->size()));
    } else {
        // The d2i functions move the pointer they are given, so they get a copy and `bytes` keeps
        // the start for the second attempt.
        const unsigned char* cursor = bytes;
        outcome.key.reset(Crypto().d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der->size())));
        if (!outcome.key) {
            cursor = bytes;  // some publish the bare PKCS#1 key
            outcome.key.reset(Crypto().d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor,
                                                     static_cast<long>(der->size())));
        }
    }
    if (!outcome.key) {
        outcome.problem = "p= holds no usable key";
    }
    return outcome;
}

// True only when each OpenSSL step returns exactly 1. Those calls can also return negative values
// for errors, so testing for non-zero would take an error for a valid signature.
bool Verify(EVP_PKEY* key, bool ed25519, bool sha1, std::string_view data,
            std::string_view signature) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(Crypto().EVP_MD_CTX_new());
    if (!context) {
        return false;
    }
    const auto* sig = reinterpret_cast<const unsigned char*>(signature.data());
    // Ed25519 has no separate digest setting in OpenSSL: the digest argument must be null and the
    // message goes through the one-shot call, so the hash is made beforehand and passed as the
    // message.
    if (ed25519) {
        // Ed25519-SHA256 signs the SHA-256 digest of the header data (RFC 8463).
        const std::string hash = Digest::BytesOf(DigestKind::Sha256, data);
        return Crypto().EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
               Crypto().EVP_DigestVerify(context.get(), sig, signature.size(),
                                         reinterpret_cast<const unsigned char*>(hash.data()),
                                         hash.size()) == 1;
    }
    return Crypto().EVP_DigestVerifyInit(context.get(), nullptr,
                                         sha1 ? Crypto().EVP_sha1() : Crypto().EVP_sha256(),
                                         nullptr, key) == 1 &&
           Crypto().EVP_DigestVerifyUpdate(context.get(), data.data(), data.size()) == 1 &&
           Crypto().EVP_DigestVerifyFinal(context.get(), sig, signature.size()) == 1;
}

// Empty pieces are dropped but repeated names stay, in order: "from:to::from" gives from, to,
// from. The repeats matter, since each one asks for a further instance of that field.
std::vector<std::string> SplitNames(std::string_view list) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(':', at);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        const std::string_view name = TrimWhite(list.substr(at, end - at));
        if (!name.empty()) {
            names.emplace_back(name);
        }
        at = end + 1;
    }
    return names;
}

std::optional<int64_t> Number(const std::optional<std::string>& text) {
    // Eighteen digits stay below 10^18, so the sum in the loop cannot overflow an int64_t. Signs,
    // blanks and other characters make the whole value absent.
    if (!text || text->empty() || text->size() > 18) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The signed data of a header signature: `fields` canonicalised in turn, then the signature's
// own field with its b= value emptied and without its line end.
std::string SignedData(const std::vector<const RawField*>& fields, const RawField& self,
                       bool relaxed) {
    std::string data;
    for (const RawField* field : fields) {
        data.append(CanonicalFieldText(field->name, field->whole, field->colon, relaxed));
    }
    // The b= value is cut out before canonicalising. The colon's offset still fits the edited
    // text, because the cut lies after it.
    std::string own = CanonicalFieldText(
        self.name, WithoutSignatureValue(self.whole, self.colon + 1), self.colon, relaxed);
    // The relaxed form has just added a line end, and the simple one keeps the stored one unless
    // b= came last. The signer signs its own field without it.
    while (own.ends_with("\r\n")) {
        own.resize(own.size() - 2);
    }
    data.append(own);
    return data;
}

// Sets the signature's answer from the key the user supplied under its name: "no key" without
// one; the signed fields are gathered only once a key is there.
void VerifyWithSuppliedKey(DkimCheck& check, const TagList& tags, const DkimKeys& keys,
                           const std::function<std::string()>& signedData) {
    // Keys are stored under lower-case names, so the lookup lowers its own. The steps run from
    // cheap to costly: find the key, load it, decode b=, and only then build the signed data. Each
    // early return leaves its own answer in `check.signature`.
    const bool sha1 = check.algorithm == "rsa-sha1";
    const bool ed25519 = check.algorithm == "ed25519-sha256";
    const auto keyText = keys.find(LowerAscii(check.KeyName()));
    if (keyText == keys.end()) {
        check.signature = "no key";
        return;
    }
    const KeyOutcome key = LoadKey(keyText->second, ed25519);
    if (!key.key) {
        check.signature = key.revoked ? "key revoked" : "key error";
        check.detail = key.problem;
        return;
    }
    const std::optional<std::string> signature = DecodeBase64(tags.Compact("b").value_or(""));
    if (!signature || signature->empty()) {
        check.signature = "fail";
        check.detail = "b= is empty or not base64";
        return;
    }
    check.signature =
        Verify(key.key.get(), ed25519, sha1, signedData(), *signature) ? "pass" : "fail";
}

// Both checks must pass this gate before verifying, since VerifyWithSuppliedKey tells only
// rsa-sha1 and ed25519-sha256 apart and treats any other name as rsa-sha256.
bool KnownAlgorithm(const std::string& algorithm) {
    return algorithm == "rsa-sha256" || algorithm == "rsa-sha1" || algorithm == "ed25519-sha256";
}

}  // namespace

// Both forms end a last line that lacks its CR LF and drop the empty lines at the end. Relaxed
// also collapses blanks line by line, so a line of blanks alone becomes empty and can be dropped
// as well.
std::string CanonicalBody(std::string_view body, bool relaxed) {
    std::string out;
    out.reserve(body.size() + 2);
    if (!relaxed) {
        out.assign(body);
        if (!out.ends_with("\r\n")) {
            out.append("\r\n");
        }
    } else {
        std::size_t at = 0;
        while (at < body.size()) {
            std::size_t end = body.find("\r\n", at);
            const bool ended = end != std::string_view::npos;
            if (!ended) {
                end = body.size();
            }
            AppendRelaxed(out, body.substr(at, end - at));
            out.append("\r\n");
            at = ended ? end + 2 : end;
        }
    }
    // Each pass removes one empty line, and one line end remains: "a\r\n\r\n\r\n" ends as "a\r\n".
    while (out.ends_with("\r\n\r\n")) {
        out.resize(out.size() - 2);
    }
    // A body without text differs between the forms: zero bytes in relaxed, a single CR LF in
    // simple.
    if (relaxed && out == "\r\n") {
        out.clear();
    }
    return out;
}

std::string CanonicalHeader(const RawField& field, bool relaxed) {
    return CanonicalFieldText(field.name, field.whole, field.colon, relaxed);
}

// `fieldIndex` must be a valid index into the header's fields. The body hash and the header
// signature are worked out separately and brought together only at the end, so without a key the
// body answer still stands.
DkimCheck CheckDkimSignature(const RawHeader& header, std::size_t fieldIndex,
                             const DkimKeys& keys) {
    const RawField& field = header.Fields()[fieldIndex];
    const TagList tags(field.RawValue());
    DkimCheck check;
    check.fieldIndex = fieldIndex;
    check.domain = LowerAscii(tags.Get("d").value_or(""));
    check.selector = LowerAscii(tags.Get("s").value_or(""));
    check.algorithm = LowerAscii(tags.Get("a").value_or(""));
    check.signedHeaders = tags.Compact("h").value_or("");
    check.identity = tags.Get("i").value_or("");
    check.signedAt = Number(tags.Compact("t"));
    check.expires = Number(tags.Compact("x"));
    // In an ARC-Message-Signature i= is the number of its set, not a signer's identity, so the
    // text copied above is taken back.
    if (EqualsIgnoringCase(field.name, "ARC-Message-Signature")) {
        check.instance = static_cast<int32_t>(Number(tags.Compact("i")).value_or(0));
        check.identity.clear();
    }
    const std::string canonicalization = LowerAscii(tags.Compact("c").value_or("simple/simple"));
    // A c= with one word names the header form only, and the body falls back to simple: "relaxed"
    // means relaxed/simple.
    const std::size_t slash = canonicalization.find('/');
    check.headerCanonicalization = canonicalization.substr(0, slash);
    check.bodyCanonicalization =
        slash == std::string::npos ? "simple" : canonicalization.substr(slash + 1);
    if (const std::optional<std::string> length = tags.Compact("l")) {
        if (const std::optional<int64_t> value = Number(length)) {
            check.bodyLength = static_cast<uint64_t>(*value);
        }
    }
    check.bodyHash = "not checked";
    check.signature = "not checked";

    const bool sha1 = check.algorithm == "rsa-sha1";
    const auto known = [](const std::string& c) { return c == "simple" || c == "relaxed"; };
    if (!KnownAlgorithm(check.algorithm)) {
        check.detail = "the algorithm \"" + check.algorithm + "\" is not known here";
        return check;
    }
    if (!known(check.headerCanonicalization) || !known(check.bodyCanonicalization)) {
        check.detail = "the canonicalisation \"" + canonicalization + "\" is not known here";
        return check;
    }
    const std::optional<std::string> claimed = tags.Compact("bh");
    const std::optional<std::string> claimedBytes = claimed ? DecodeBase64(*claimed) : std::nullopt;
    if (claimedBytes) {
        std::string body = CanonicalBody(header.Body(), check.bodyCanonicalization == "relaxed");
        // The size is taken before l= shortens the body, so it can be compared with `bodyLength`
        // to see how much was left unsigned.
        check.canonicalBodySize = body.size();
        bool fits = true;
        if (check.bodyLength) {
            // With a canonical body of 100 bytes, l=80 hashes the first 80, while l=120 cannot be
            // met and gives "mismatch" whatever the hash says.
            if (*check.bodyLength > body.size()) {
                fits = false;
                check.detail = "l= is longer than the body";
            } else {
                body.resize(static_cast<std::size_t>(*check.bodyLength));
            }
        }
        const std::string hash =
            Digest::BytesOf(sha1 ? DigestKind::Sha1 : DigestKind::Sha256, body);
        check.bodyHash = fits && hash == *claimedBytes ? "match" : "mismatch";
    } else {
        check.detail = claimed ? "bh= is not base64" : "the signature has no bh=";
    }

    // The signed fields, each name taking its instances from the bottom up.
    VerifyWithSuppliedKey(check, tags, keys, [&] {
        std::vector<const RawField*> signedFields;
        std::map<std::string, std::vector<std::size_t>> byName;  // bottom first
        const auto& fields = header.Fields();
        for (std::size_t i = fields.size(); i-- > 0;) {
            byName[LowerAscii(fields[i].name)].push_back(i);
        }
        std::map<std::string, std::size_t> taken;
        for (const std::string& name : SplitNames(check.signedHeaders)) {
            const std::string lower = LowerAscii(name);
            const auto instances = byName.find(lower);
            // A reference, so that a repeated name goes on where its last use stopped. With two
            // Received fields, "received:received" takes the lower one and then the upper; a third
            // mention finds nothing left and adds no bytes.
            std::size_t& next = taken[lower];
            if (instances != byName.end() && next < instances->second.size()) {
                signedFields.push_back(&fields[instances->second[next++]]);
            }
        }
        return SignedData(signedFields, field, check.headerCanonicalization == "relaxed");
    });
    // The header signature covers bh= but not the body itself, so a pass counts only while the
    // recomputed body hash agrees.
    if (check.signature == "pass" && check.bodyHash == "mismatch") {
        check.signature = "fail";
        check.detail = "the header signature holds but the body changed";
    }
    return check;
}

}  // namespace quorlen::analysis

namespace quorlen::analysis {

// The seal's bytes depend on the order of `sealedFields`, which is used as given; the caller has
// to put the sets in order. x= is not read here, so `expires` stays empty.
DkimCheck CheckArcSeal(const RawHeader& header, std::size_t sealIndex,
                       const std::vector<std::size_t>& sealedFields, const DkimKeys& keys) {
    const RawField& field = header.Fields()[sealIndex];
    const TagList tags(field.RawValue());
    DkimCheck check;
    check.fieldIndex = sealIndex;
    check.domain = LowerAscii(tags.Get("d").value_or(""));
    check.selector = LowerAscii(tags.Get("s").value_or(""));
    check.algorithm = LowerAscii(tags.Get("a").value_or(""));
    check.signedAt = Number(tags.Compact("t"));
    check.instance = static_cast<int32_t>(Number(tags.Compact("i")).value_or(0));
    // A seal signs header fields only, always in the relaxed form.
    check.headerCanonicalization = "relaxed";
    // Cleared because the field starts out as "simple", which would claim a body form for a seal
    // that has none.
    check.bodyCanonicalization.clear();
    check.bodyHash = "not checked";
    check.signature = "not checked";
    if (!KnownAlgorithm(check.algorithm)) {
        check.detail = "the algorithm \"" + check.algorithm + "\" is not known here";
        return check;
    }
    VerifyWithSuppliedKey(check, tags, keys, [&] {
        std::vector<const RawField*> sealed;
        for (const std::size_t index : sealedFields) {
            sealed.push_back(&header.Fields()[index]);
        }
        return SignedData(sealed, field, true);
    });
    return check;
}

}  // namespace quorlen::analysis

namespace quorlen::analysis {

void JudgeSignatureTimes(DkimCheck& check, const SignatureClock& clock) {
    check.timeReference = clock.source;
    check.referenceTime = clock.time;
    // With a clock of 1000, t=1300 is still within the allowance and t=1301 is flagged. The flag
    // stands by itself and does not change the signature's answer.
    if (clock.time && check.signedAt && *check.signedAt > *clock.time + kClockAllowanceSeconds) {
        check.signedInFuture = true;
    }
    if (!check.expires) {
        check.expiry = "no x=";
        return;
    }
    if (!clock.time) {
        check.expiry = "no time to compare";
        return;
    }
    // The moment named by x= still counts as in force; expiry starts one second later.
    if (*check.expires >= *clock.time) {
        check.expiry = "in force";
        return;
    }
    check.expiry = "expired";
    // An expired signature is no longer valid whatever its key says; a failing one stays a
    // failure, which says more.
    if (check.signature == "pass" || check.signature == "no key") {
        // The detail is built first because its wording depends on the answer that the next
        // statement overwrites.
        check.detail = (check.signature == "pass" ? "the signature verifies, but x= lies before "
                                                  : "not verified (no key), and x= lies before ") +
                       std::string("the ") + clock.source + " time";
        check.signature = "expired";
    }
}

}  // namespace quorlen::analysis
