/*
 * Checks OpenPGP signatures and decrypts messages through GPGME, with the outcome written into a
 * SecurityReport. Both checks and the decryption first try to answer from what costs little: an
 * empty keyring, bytes that cannot be OpenPGP, or recipients for whom no secret key is held. Only
 * then do they make a context and data objects, test them for null and start an operation. A
 * signature found on any of these paths ends in ReadSignature, which needs the context still alive
 * because the result belongs to it. The ids of the secret keys are the one state kept between
 * calls.
 */
#include "containers/openpgp_reader.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "containers/openpgp_recipients.h"

#include "containers/gpgme_library.h"
#include "containers/smime_reader.h"
#include "platform/user_folder.h"

namespace quorlen::containers {

namespace {

// Only called once GPGME is loaded: by the makers below once they have checked, and by the
// deleters of what they made.
const GpgmeLibrary& Gpgme() {
    return *GpgmeLibrary::Get();
}

// The three deleters may call Gpgme() unchecked because unique_ptr skips its deleter for a null
// pointer: a handle that could not be made, for want of the library, never reaches them.
struct ContextFree {
    void operator()(gpgme_ctx_t context) const { Gpgme().gpgme_release(context); }
};
using Context = std::unique_ptr<std::remove_pointer_t<gpgme_ctx_t>, ContextFree>;
struct DataFree {
    void operator()(gpgme_data_t data) const { Gpgme().gpgme_data_release(data); }
};
using Data = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, DataFree>;
// A key is counted by reference: this gives back the one reference that a lookup or a listing step
// handed out.
struct KeyFree {
    void operator()(gpgme_key_t key) const { Gpgme().gpgme_key_unref(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<gpgme_key_t>, KeyFree>;

constexpr char kNotASignature[] = "the signature part is not an OpenPGP signature";
constexpr char kNoSecretKey[] = "no secret key for it in your keyring";

// Null when GPGME is not loaded or refuses a context, so callers must test the result before using
// it.
Context MakeContext(const std::string& home) {
    if (GpgmeLibrary::Get() == nullptr) {
        return nullptr;
    }
    gpgme_ctx_t raw = nullptr;
    if (Gpgme().gpgme_new(&raw) != 0) {
        return nullptr;
    }
    // Owned from here on, so that the context is released on whichever way the function is left.
    Context context(raw);
    Gpgme().gpgme_set_protocol(raw, GPGME_PROTOCOL_OpenPGP);
    Gpgme().gpgme_set_armor(raw, 1);
    Gpgme().gpgme_set_offline(raw, 1);
    if (!home.empty()) {
        // The null file name leaves the choice of the gpg program at its default; only the home
        // directory is replaced.
        Gpgme().gpgme_ctx_set_engine_info(raw, GPGME_PROTOCOL_OpenPGP, nullptr, home.c_str());
    }
    return context;
}

// The last argument, 1, makes GPGME copy the bytes, so the view need not outlive the data object.
// Null when the library is absent or the copy fails.
Data DataOf(std::string_view bytes) {
    gpgme_data_t raw = nullptr;
    if (GpgmeLibrary::Get() == nullptr ||
        Gpgme().gpgme_data_new_from_mem(&raw, bytes.data(), bytes.size(), 1) != 0) {
        return nullptr;
    }
    return Data(raw);
}

// An empty buffer that GPGME fills with the output of an operation.
Data EmptyData() {
    gpgme_data_t raw = nullptr;
    return GpgmeLibrary::Get() != nullptr && Gpgme().gpgme_data_new(&raw) == 0 ? Data(raw)
                                                                               : nullptr;
}

// Turns an output buffer into a string and uses it up. GPGME destroys the data object while
// handing over its memory, so the unique_ptr must let go first or the object would be released
// twice. The memory itself goes back through gpgme_free, not free. A null buffer gives an empty
// string.
std::string Released(Data data) {
    size_t length = 0;
    char* bytes = Gpgme().gpgme_data_release_and_get_mem(data.release(), &length);
    std::string out(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    Gpgme().gpgme_free(bytes);
    return out;
}

// UTC time in ISO form: 86400 gives "1970-01-02T00:00:00Z". Zero, which GPGME uses for an unknown
// creation time or a key that does not expire, gives an empty string rather than 1970.
std::string IsoTime(long seconds) {
    if (seconds <= 0) {
        return {};
    }
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&moment, &fields);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

// The first signature of a verification into the report: its result, the signer's key and
// how far the keyring trusts it.
void ReadSignature(gpgme_ctx_t context, gpgme_verify_result_t result, SecurityReport& report) {
    if (result == nullptr || result->signatures == nullptr) {
        report.signature = "bad";
        report.signatureReason = "no signature found";
        return;
    }
    // The signatures form a linked list; only its head is reported.
    const gpgme_signature_t signature = result->signatures;
    const gpgme_err_code_t status = gpgme_err_code(signature->status);
    if (status == GPG_ERR_NO_ERROR) {
        report.signature = "good";
    } else if (status == GPG_ERR_NO_PUBKEY) {
        report.signature = "no key";
        report.signatureReason = "key not available";
    } else if (status == GPG_ERR_KEY_EXPIRED || status == GPG_ERR_SIG_EXPIRED ||
               status == GPG_ERR_CERT_REVOKED) {
        // The signature holds; the key it was made with no longer counts.
        report.signature = "good";
        report.chain = "not trusted";
        report.chainReason = Gpgme().gpgme_strerror(signature->status);
    } else {
        report.signature = "bad";
        report.signatureReason = Gpgme().gpgme_strerror(signature->status);
    }
    // The fingerprint stands in the serial field, and is set even when the key itself cannot be
    // looked up below.
    report.signer.serial = signature->fpr != nullptr ? signature->fpr : "";
    gpgme_key_t raw = nullptr;
    // The 0 asks for the public key. When it is not in the keyring, hasSigner is left as it was
    // and the names and dates stay unset.
    if (signature->fpr != nullptr && Gpgme().gpgme_get_key(context, signature->fpr, &raw, 0) == 0) {
        const Key key(raw);
        report.hasSigner = true;
        if (key->uids != nullptr) {
            report.signer.subject = key->uids->uid != nullptr ? key->uids->uid : "";
            report.signer.email = key->uids->email != nullptr ? key->uids->email : "";
        }
        // The head of the subkey list is the primary key, so these are the dates of the key as a
        // whole.
        if (key->subkeys != nullptr) {
            report.signer.notBefore = IsoTime(key->subkeys->timestamp);
            report.signer.notAfter = IsoTime(key->subkeys->expires);
        }
    }
    // Trust is judged only for a signature that holds. An expired one already has its chain
    // verdict and reason from above, which the validity must not overwrite.
    if (report.signature != "good" || !report.chainReason.empty()) {
        return;
    }
    if (signature->validity == GPGME_VALIDITY_FULL ||
        signature->validity == GPGME_VALIDITY_ULTIMATE) {
        report.chain = "trusted";
    } else {
        report.chain = "not trusted";
        report.chainReason = "the key is not certified in your keyring";
    }
}

}  // namespace

struct OpenPgpReader::SecretKeys {
    std::once_flag listed;
    // False when gpg could not list them: every message is then handed to gpg.
    bool known = false;
    std::set<std::string, std::less<>> keyIds;

    // Runs under call_once, so one outcome serves all later messages. A home without secret keys
    // counts as known with an empty set, which spares starting gpg.
    void List(const std::string& home) {
        if (platform::GnuPgHomeHoldsNoSecretKey(home)) {
            known = true;
            return;
        }
        Context context = MakeContext(home);
        // A null pattern matches all keys, and the 1 limits the listing to those with a secret
        // part.
        if (!context || Gpgme().gpgme_op_keylist_start(context.get(), nullptr, 1) != 0) {
            return;
        }
        gpgme_key_t raw = nullptr;
        gpgme_error_t error = 0;
        while ((error = Gpgme().gpgme_op_keylist_next(context.get(), &raw)) == 0) {
            const Key key(raw);
            // Messages are usually encrypted to a subkey, so the ids of all subkeys are kept, not
            // just the primary one.
            for (gpgme_subkey_t subkey = key->subkeys; subkey != nullptr; subkey = subkey->next) {
                if (subkey->keyid != nullptr) {
                    keyIds.emplace(subkey->keyid);
                }
            }
        }
        Gpgme().gpgme_op_keylist_end(context.get());
        // The listing ends normally with an EOF error. Any other error may have cut it short, and
        // a partial set must not be used to turn a message away.
        known = gpgme_err_code(error) == GPG_ERR_EOF;
    }

    // Whether a secret key may open a message for `recipients`.
    bool MayOpen(const std::string& home, const std::vector<std::string>& recipients) {
        // Other threads wait here until the listing is done; after that both fields are only read,
        // which needs no lock.
        std::call_once(listed, [&] { List(home); });
        if (!known) {
            return true;
        }
        for (const std::string& id : recipients) {
            // Ids compare as exact text, 16 upper-case hex digits as OpenPgpRecipients writes
            // them. An anonymous recipient could be any key, so one secret key is enough to try:
            // with "0000000000000000" the answer is true if the set holds an id, false if it is
            // empty.
            if (keyIds.contains(id) || (id == OpenPgpRecipients::kAnonymous && !keyIds.empty())) {
                return true;
            }
        }
        return false;
    }
};

OpenPgpReader::OpenPgpReader(std::string homeDirectory)
    : home_(std::move(homeDirectory)), secretKeys_(std::make_shared<SecretKeys>()) {}

SecurityReport OpenPgpReader::CheckDetached(std::string_view signedBytes,
                                            std::string_view signature) const {
    SecurityReport report;
    report.kind = "openpgp";
    // Starting gpg costs far more than reading a message; with no key to check against, its
    // answer is known without it.
    if (signature.find("-----BEGIN PGP SIGNATURE-----") != std::string_view::npos &&
        platform::GnuPgHomeHoldsNoPublicKey(home_)) {
        report.signature = "no key";
        report.signatureReason = "key not available: the keyring holds no keys";
        return report;
    }
    // Neither armor nor a packet: gpg would find no OpenPGP data in it.
    if (signature.find("-----BEGIN PGP") == std::string_view::npos &&
        (signature.empty() || (static_cast<unsigned char>(signature[0]) & 0x80) == 0)) {
        report.signature = "bad";
        report.signatureReason = kNotASignature;
        return report;
    }
    // The signature was made over CR LF line ends; with bare LF the digest would differ and a
    // sound signature would come out as bad.
    const std::string canonical = CanonicalLineEnds(signedBytes);
    Context context = MakeContext(home_);
    Data text = DataOf(canonical);
    Data sign = DataOf(signature.substr(0, std::min(signature.size(), kMaxSize)));
    if (!context || !text || !sign) {
        report.signature = "no key";
        report.signatureReason = "OpenPGP is not available";
        return report;
    }
    // An error here means that the data could not be processed as a signature. A signature that
    // fails the check still returns 0, and its status is read from the result.
    if (Gpgme().gpgme_op_verify(context.get(), sign.get(), text.get(), nullptr) != 0) {
        report.signature = "bad";
        report.signatureReason = kNotASignature;
        return report;
    }
    ReadSignature(context.get(), Gpgme().gpgme_op_verify_result(context.get()), report);
    return report;
}

bool OpenPgpReader::HoldsNoKey() const {
    return platform::GnuPgHomeHoldsNoPublicKey(home_);
}

SecurityReport OpenPgpReader::CheckClearSigned(std::string_view block) const {
    SecurityReport report;
    report.kind = "openpgp";
    if (HoldsNoKey()) {
        report.signature = "no key";
        report.signatureReason = "key not available: the keyring holds no keys";
        return report;
    }
    Context context = MakeContext(home_);
    Data sign = DataOf(block.substr(0, std::min(block.size(), kMaxSize)));
    Data plain = EmptyData();
    if (!context || !sign || !plain) {
        report.signature = "no key";
        report.signatureReason = "OpenPGP is not available";
        return report;
    }
    // The text is inside the block, so no separate signed text is passed; GPGME writes what it
    // extracts into plain, which is dropped on return.
    if (Gpgme().gpgme_op_verify(context.get(), sign.get(), nullptr, plain.get()) != 0) {
        report.signature = "bad";
        report.signatureReason = "the block is not a clear-signed OpenPGP text";
        return report;
    }
    ReadSignature(context.get(), Gpgme().gpgme_op_verify_result(context.get()), report);
    return report;
}

OpenPgpReader::Opened OpenPgpReader::Decrypt(std::string_view encrypted) const {
    Opened opened;
    opened.report.kind = "openpgp";
    opened.report.encrypted = true;
    // The recipient reading and gpg get the same capped bytes, at most 64 MiB.
    const std::string_view cut = encrypted.substr(0, std::min(encrypted.size(), kMaxSize));
    const OpenPgpRecipients listed = OpenPgpRecipients::Read(cut);
    if (listed.reading == OpenPgpRecipients::Reading::NotOpenPgp) {
        // Uses GPGME's own wording for missing data, though gpg was not started; the wording needs
        // the library loaded, hence the check.
        opened.report.decryptReason = GpgmeLibrary::Get() != nullptr
                                          ? Gpgme().gpgme_strerror(GPG_ERR_NO_DATA)
                                          : "OpenPGP is not available";
        return opened;
    }
    // The order matters: the keyring is listed only when the recipients were fully read and no
    // passphrase could open the message. An Unknown reading goes on to gpg.
    if (listed.reading == OpenPgpRecipients::Reading::Listed && !listed.passphrase &&
        !secretKeys_->MayOpen(home_, listed.keyIds)) {
        for (const std::string& id : listed.keyIds) {
            opened.report.recipients.push_back("key " + id);
        }
        opened.report.decryptReason = kNoSecretKey;
        return opened;
    }
    Context context = MakeContext(home_);
    Data cipher = DataOf(cut);
    Data plain = EmptyData();
    if (!context || !cipher || !plain) {
        opened.report.decryptReason = "OpenPGP is not available";
        return opened;
    }
    const gpgme_error_t error =
        Gpgme().gpgme_op_decrypt_verify(context.get(), cipher.get(), plain.get());
    // Read before the error is looked at, so that the recipients are reported even when decryption
    // fails.
    if (const gpgme_decrypt_result_t result = Gpgme().gpgme_op_decrypt_result(context.get())) {
        for (gpgme_recipient_t recipient = result->recipients; recipient != nullptr;
             recipient = recipient->next) {
            opened.report.recipients.push_back(
                std::string("key ") + (recipient->keyid != nullptr ? recipient->keyid : ""));
        }
    }
    if (error != 0) {
        opened.report.decryptReason = gpgme_err_code(error) == GPG_ERR_NO_SECKEY
                                          ? kNoSecretKey
                                          : Gpgme().gpgme_strerror(error);
        return opened;
    }
    opened.report.decrypted = true;
    const gpgme_verify_result_t verified = Gpgme().gpgme_op_verify_result(context.get());
    // An encrypted message need not be signed. Without this test ReadSignature would report the
    // missing signature as "bad".
    if (verified != nullptr && verified->signatures != nullptr) {
        ReadSignature(context.get(), verified, opened.report);
    }
    // Reached only on success, so content stays unset in each failure above, while an empty
    // plaintext gives an empty string.
    opened.content = Released(std::move(plain));
    return opened;
}

}  // namespace quorlen::containers
