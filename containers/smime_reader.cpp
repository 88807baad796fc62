/*
 * Checks S/MIME signatures and opens signed or encrypted CMS structures with OpenSSL, reporting
 * the outcome in a SecurityReport. CheckDetached and Open both parse with ReadStructure and branch
 * on the content type; signed data goes to ReadSigned, which tests the signature over the content
 * first and the signer's certificate chain second, as two separate answers. The trust store is
 * loaded at the first check that needs it and then shared through trust_. OpenSSL keeps its errors
 * in a queue per thread, so the code reads a reason before clearing the queue and clears it so
 * that old errors do not colour a later check.
 */
#include "containers/smime_reader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>

#include "foundation/crypto_library.h"

namespace quorlen::containers {

namespace {

// Frees with the library's function `Free`, a member of CryptoLibrary.
template <auto Free>
struct Freer {
    // unique_ptr does not call its deleter for null, so `pointer` is a live object here.
    template <typename T>
    void operator()(T* pointer) const {
        (Crypto().*Free)(pointer);
    }
};

using Bio = std::unique_ptr<BIO, Freer<&CryptoLibrary::BIO_free_all>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Freer<&CryptoLibrary::CMS_ContentInfo_free>>;
using Store = std::unique_ptr<X509_STORE, Freer<&CryptoLibrary::X509_STORE_free>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, Freer<&CryptoLibrary::X509_STORE_CTX_free>>;
using Certificate = std::unique_ptr<X509, Freer<&CryptoLibrary::X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<&CryptoLibrary::EVP_PKEY_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<&CryptoLibrary::BN_free>>;

// The library's stacks, reached through its untyped functions (the typed ones are macros over
// them).
int StackCount(const void* stack) {
    // OpenSSL answers -1 for a null stack, so a loop up to this count does not run.
    return Crypto().OPENSSL_sk_num(static_cast<const OPENSSL_STACK*>(stack));
}
// The item still belongs to the stack. The cast is unchecked, so T has to be the stack's element
// type.
template <typename T>
T* StackItem(const void* stack, int i) {
    return static_cast<T*>(Crypto().OPENSSL_sk_value(static_cast<const OPENSSL_STACK*>(stack), i));
}

// Frees the certificates along with the stack, which fits CMS_get1_certs: it hands out a reference
// to each. A pointer taken from the stack ends with it.
struct CertificatesFree {
    void operator()(STACK_OF(X509) * certificates) const {
        Crypto().OPENSSL_sk_pop_free(reinterpret_cast<OPENSSL_STACK*>(certificates),
                                     reinterpret_cast<OPENSSL_sk_freefunc>(Crypto().X509_free));
    }
};
using Certificates = std::unique_ptr<STACK_OF(X509), CertificatesFree>;

// For text that OpenSSL allocated. OPENSSL_free is a macro over CRYPTO_free, hence the file and
// line.
struct TextFree {
    void operator()(char* text) const { Crypto().CRYPTO_free(text, OPENSSL_FILE, OPENSSL_LINE); }
};

// The BIO reads from `bytes` without copying them, so they have to outlive it.
Bio MemoryOf(std::string_view bytes) {
    return Bio(Crypto().BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

std::string BioText(BIO* bio) {
    // BIO_CTRL_INFO is what the macro BIO_get_mem_data calls. `data` then points into the BIO's
    // own buffer, so the text is copied out.
    char* data = nullptr;
    const long size = Crypto().BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
    return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// Null for empty, oversized or unparsable input. Parsing may leave errors in the queue, which the
// callers clear.
Cms ReadStructure(std::string_view der) {
    if (der.empty() || der.size() > SmimeReader::kMaxStructureSize) {
        return nullptr;
    }
    Bio in = MemoryOf(der);
    return Cms(in ? Crypto().d2i_CMS_bio(in.get(), nullptr) : nullptr);
}

std::string NameText(const X509_NAME* name) {
    Bio out(Crypto().BIO_new(Crypto().BIO_s_mem()));
    if (!out || name == nullptr) {
        return {};
    }
    // Without XN_FLAG_DN_REV the parts stay in the certificate's order, and without
    // ASN1_STRFLGS_ESC_MSB non-ASCII text stays UTF-8 instead of being escaped byte by byte.
    // SignerName looks for "CN=" and a comma, so the short names and comma separators of the RFC
    // 2253 form have to stay.
    Crypto().X509_NAME_print_ex(out.get(), name, 0,
                                XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB & ~XN_FLAG_DN_REV);
    return BioText(out.get());
}

// Hexadecimal with whole bytes: 10 gives "0A", 255 gives "FF".
std::string SerialText(const ASN1_INTEGER* serial) {
    Number number(Crypto().ASN1_INTEGER_to_BN(serial, nullptr));
    if (!number) {
        return {};
    }
    std::unique_ptr<char, TextFree> hex(Crypto().BN_bn2hex(number.get()));
    return hex ? std::string(hex.get()) : std::string();
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm fields{};
    if (time == nullptr || Crypto().ASN1_TIME_to_tm(time, &fields) != 1) {
        return {};
    }
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

std::string FirstEmail(X509* certificate) {
    STACK_OF(OPENSSL_STRING)* emails = Crypto().X509_get1_email(certificate);
    std::string email;
    if (emails != nullptr && StackCount(emails) > 0) {
        // Copied before the list is freed, since the text belongs to the list.
        email = StackItem<char>(emails, 0);
    }
    Crypto().X509_email_free(emails);
    return email;
}

SignerCertificate Describe(X509* certificate) {
    SignerCertificate signer;
    signer.subject = NameText(Crypto().X509_get_subject_name(certificate));
    signer.issuer = NameText(Crypto().X509_get_issuer_name(certificate));
    signer.serial = SerialText(Crypto().X509_get0_serialNumber(certificate));
    signer.notBefore = TimeText(Crypto().X509_get0_notBefore(certificate));
    signer.notAfter = TimeText(Crypto().X509_get0_notAfter(certificate));
    signer.email = FirstEmail(certificate);
    return signer;
}

// The certificate of the first signer among those the structure carries, or null.
X509* FirstSignerCertificate(CMS_ContentInfo* cms, STACK_OF(X509) * certificates) {
    STACK_OF(CMS_SignerInfo)* signers = Crypto().CMS_get0_SignerInfos(cms);
    if (signers == nullptr || StackCount(signers) == 0 || certificates == nullptr) {
        return nullptr;
    }
    CMS_SignerInfo* first = StackItem<CMS_SignerInfo>(signers, 0);
    for (int i = 0; i < StackCount(certificates); ++i) {
        X509* candidate = StackItem<X509>(certificates, i);
        // 0 means a match: the signer info names its certificate by issuer and serial number or by
        // key identifier.
        if (Crypto().CMS_SignerInfo_cert_cmp(first, candidate) == 0) {
            return candidate;
        }
    }
    return nullptr;
}

// Peeks, so the queue stays as it is. Call it before ERR_clear_error, which would leave nothing to
// name.
std::string LastErrorText() {
    const unsigned long code = Crypto().ERR_peek_last_error();
    const char* reason = code == 0 ? nullptr : Crypto().ERR_reason_error_string(code);
    return reason != nullptr ? reason : std::string();
}

// The signature over the content alone: the signer's certificate is looked at afterwards.
void CheckSignature(CMS_ContentInfo* cms, BIO* content, SecurityReport& report,
                    std::string* signedContent) {
    Bio out(Crypto().BIO_new(Crypto().BIO_s_mem()));
    // Starts from an empty queue, so that the reason read below belongs to this verification.
    Crypto().ERR_clear_error();
    // A null `content` means that the signed content is inside the structure. CMS_BINARY stops
    // OpenSSL from translating line ends, which is why CheckDetached brings them into canonical
    // form itself. Without CMS_NO_SIGNER_CERT_VERIFY an untrusted certificate would make an intact
    // signature count as bad.
    const int verified = Crypto().CMS_verify(cms, nullptr, nullptr, content, out.get(),
                                             CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY);
    if (verified == 1) {
        report.signature = "good";
    } else if (ERR_GET_REASON(Crypto().ERR_peek_last_error()) ==
               CMS_R_SIGNER_CERTIFICATE_NOT_FOUND) {
        report.signature = "no key";
        report.signatureReason = "the signer's certificate is not in the message";
    } else {
        report.signature = "bad";
        report.signatureReason = LastErrorText();
    }
    Crypto().ERR_clear_error();
    // Content is handed out here for a good signature only; Open fetches it in another way for the
    // rest.
    if (signedContent != nullptr && verified == 1) {
        *signedContent = BioText(out.get());
    }
}

// Whether `a` and `b` name the same file, links followed.
bool SameFile(const char* a, const char* b) {
    struct stat first {};
    struct stat second {};
    // A path that cannot be read makes the answer false.
    return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The system's folder of authorities named by subject hash ("5ad8a5d6.0"), when it is the whole
// system store: no bundle file of its own named in the environment (the system's bundle named
// there is the same store), and the folder holds hashed names.
std::string HashedSystemFolder() {
    if (const char* file = std::getenv(Crypto().X509_get_default_cert_file_env());
        file != nullptr && file[0] != '\0' &&
        !SameFile(file, Crypto().X509_get_default_cert_file())) {
        return {};
    }
    const char* named = std::getenv(Crypto().X509_get_default_cert_dir_env());
    // An empty variable counts as unset, as it does for the file above.
    const std::string folder =
        named != nullptr && named[0] != '\0' ? named : Crypto().X509_get_default_cert_dir();
    // A list of folders, as the environment may give, is left to the library.
    if (folder.find(':') != std::string::npos) {
        return {};
    }
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return {};
    }
    bool hashed = false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // Eight lower-case hex digits and ".0" make ten characters. One such name is enough to
        // take the folder as hashed.
        if (name.size() == 10 && name.substr(8) == ".0" &&
            name.substr(0, 8).find_first_not_of("0123456789abcdef") == std::string_view::npos) {
            hashed = true;
            break;
        }
    }
    ::closedir(listing);
    return hashed ? folder : std::string();
}

// The system's store is read from its hashed folder, one authority at a time as a chain asks
// for it: loading the bundle file parses every authority's certificate first, which costs
// more than checking many signatures. Without such a folder the library's default paths serve.
Store TrustStore(const std::string& trustFile) {
    Store store(Crypto().X509_STORE_new());
    if (!store) {
        return nullptr;
    }
    int loaded = 0;
    // A given trust file replaces the system's store instead of adding to it.
    if (!trustFile.empty()) {
        loaded = Crypto().X509_STORE_load_file(store.get(), trustFile.c_str());
    } else if (const std::string folder = HashedSystemFolder(); !folder.empty()) {
        loaded = Crypto().X509_STORE_load_path(store.get(), folder.c_str());
    } else {
        loaded = Crypto().X509_STORE_set_default_paths(store.get());
    }
    // Null when loading failed; CheckChain then reports that there is no trust store. The move is
    // spelled out because a conditional expression does not move a local by itself.
    return loaded == 1 ? std::move(store) : nullptr;
}

// `carried` serves as a pool of intermediate certificates for building the chain and gives them no
// trust; that comes from `store`. The context borrows its arguments, so they have to outlive this
// call.
void CheckChain(X509* signer, STACK_OF(X509) * carried, X509_STORE* store, SecurityReport& report) {
    StoreContext context(Crypto().X509_STORE_CTX_new());
    if (store == nullptr || !context ||
        Crypto().X509_STORE_CTX_init(context.get(), store, signer, carried) != 1) {
        report.chain = "not checked";
        report.chainReason = "no trust store";
        Crypto().ERR_clear_error();
        return;
    }
    // Has to be set before the verification, which then also asks whether the certificate may be
    // used for S/MIME signing.
    Crypto().X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SMIME_SIGN);
    if (Crypto().X509_verify_cert(context.get()) == 1) {
        report.chain = "trusted";
    } else {
        report.chain = "not trusted";
        report.chainReason = Crypto().X509_verify_cert_error_string(
            Crypto().X509_STORE_CTX_get_error(context.get()));
    }
    Crypto().ERR_clear_error();
}

void ReadSigned(CMS_ContentInfo* cms, BIO* detachedContent, X509_STORE* store,
                SecurityReport& report, std::string* signedContent) {
    report.kind = "smime";
    CheckSignature(cms, detachedContent, report, signedContent);
    // `signer` points into this stack, so the stack stays alive until CheckChain is done.
    Certificates carried(Crypto().CMS_get1_certs(cms));
    // When the signer's certificate is not carried, hasSigner stays false and the chain keeps its
    // default, "not checked".
    if (X509* signer = FirstSignerCertificate(cms, carried.get())) {
        report.hasSigner = true;
        report.signer = Describe(signer);
        CheckChain(signer, carried.get(), store, report);
    }
}

std::string RecipientText(CMS_RecipientInfo* recipient) {
    // The call below works for key transport recipients only, so the other types are turned away
    // first.
    if (Crypto().CMS_RecipientInfo_type(recipient) != CMS_RECIPINFO_TRANS) {
        return "a recipient by key agreement or password";
    }
    ASN1_OCTET_STRING* keyId = nullptr;
    X509_NAME* issuer = nullptr;
    ASN1_INTEGER* serial = nullptr;
    if (Crypto().CMS_RecipientInfo_ktri_get0_signer_id(recipient, &keyId, &issuer, &serial) != 1) {
        return "an unnamed recipient";
    }
    // A recipient is named either by issuer and serial number or by a key identifier; the pointers
    // of the other form stay null.
    if (issuer != nullptr) {
        return "serial " + SerialText(serial) + " from " + NameText(issuer);
    }
    return "a recipient by key identifier";
}

// Null when the file cannot be opened or holds no certificate. The PEM reader skips blocks of
// other kinds, so a file that starts with a private key works too.
Certificate ReadCertificate(const std::string& path) {
    Bio file(Crypto().BIO_new_file(path.c_str(), "r"));
    return Certificate(file ? Crypto().PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr)
                            : nullptr);
}

// The copy of a password a read takes, overwritten when the read is done.
class PasswordCopy {
  public:
    explicit PasswordCopy(const std::string& password) : text_(password) {}
    // Not copyable, so that no second copy of the password arises that the destructor would not
    // overwrite.
    PasswordCopy(const PasswordCopy&) = delete;
    PasswordCopy& operator=(const PasswordCopy&) = delete;
    ~PasswordCopy() { Crypto().OPENSSL_cleanse(text_.data(), text_.size()); }
    char* Data() { return text_.data(); }

  private:
    std::string text_;
};

struct KeyPair {
    Key key;
    Certificate certificate;
};

// A PEM private key (its certificate in the same file or the one named), or a PKCS#12 file
// that holds both.
KeyPair ReadKeyPair(const SmimeReader::DecryptionKey& key) {
    KeyPair pair;
    PasswordCopy password(key.password);
    // PEM is tried first; a file that gives no key this way is opened afresh below and read as
    // PKCS#12. With no callback, OpenSSL takes the last argument as a zero-terminated password,
    // and as it is not null even for an empty password, there is no prompt on the terminal.
    if (Bio file{Crypto().BIO_new_file(key.keyFile.c_str(), "r")}) {
        pair.key.reset(
            Crypto().PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, password.Data()));
    }
    if (pair.key) {
        // The key is returned even when the certificate cannot be read, and the certificate is
        // then null.
        pair.certificate =
            ReadCertificate(key.certificateFile.empty() ? key.keyFile : key.certificateFile);
        return pair;
    }
    Bio file(Crypto().BIO_new_file(key.keyFile.c_str(), "rb"));
    PKCS12* bundle = file ? Crypto().d2i_PKCS12_bio(file.get(), nullptr) : nullptr;
    if (bundle == nullptr) {
        return pair;
    }
    EVP_PKEY* privateKey = nullptr;
    X509* certificate = nullptr;
    if (Crypto().PKCS12_parse(bundle, password.Data(), &privateKey, &certificate, nullptr) == 1) {
        // PKCS12_parse hands both objects to the caller, so the pair takes them over; they do not
        // end with `bundle`.
        pair.key.reset(privateKey);
        pair.certificate.reset(certificate);
    }
    Crypto().PKCS12_free(bundle);
    return pair;
}

}  // namespace

SmimeReader::~SmimeReader() {
    // Overwrites the password before its memory is released.
    if (key_ && !key_->password.empty()) {
        Crypto().OPENSSL_cleanse(key_->password.data(), key_->password.size());
    }
}

// Gives each bare LF a CR and leaves CR LF and a lone CR alone: "a\nb\r\n" becomes "a\r\nb\r\n".
// S/MIME signs text with CR LF line ends, so a message stored with LF would not match its
// signature without this.
std::string CanonicalLineEnds(std::string_view text) {
    std::string out;
    // Room for one added CR per 32 characters; with more of them the string grows by itself.
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out.push_back('\r');
        }
        out.push_back(text[i]);
    }
    return out;
}

struct SmimeReader::TrustCache {
    explicit TrustCache(std::string file) : trustFile(std::move(file)) {}

    // Null when the store cannot be read; threads that check at once share one reading.
    X509_STORE* Get() {
        // A failed reading counts as done too: the store then stays null for the life of this
        // cache and is not tried again.
        std::call_once(once, [this] { store = TrustStore(trustFile); });
        return store.get();
    }

    std::string trustFile;
    std::once_flag once;
    // Written inside call_once alone; go through Get to read it.
    Store store;
};

SmimeReader::SmimeReader(std::string trustFile)
    : trust_(std::make_shared<TrustCache>(std::move(trustFile))) {}

SecurityReport SmimeReader::CheckDetached(std::string_view signedBytes,
                                          std::string_view signature) const {
    SecurityReport report;
    report.kind = "smime";
    Cms cms = ReadStructure(signature);
    // Something that parses as CMS but is not signed data is reported in the same way as bytes
    // that do not parse.
    if (!cms || Crypto().OBJ_obj2nid(Crypto().CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        report.signature = "bad";
        report.signatureReason = "the signature part is not a CMS signature";
        Crypto().ERR_clear_error();
        return report;
    }
    // The BIO reads from this string, so it has to live until ReadSigned returns.
    const std::string canonical = CanonicalLineEnds(signedBytes);
    Bio content = MemoryOf(canonical);
    ReadSigned(cms.get(), content.get(), trust_->Get(), report, nullptr);
    return report;
}

SmimeReader::Opened SmimeReader::Open(std::string_view structure) const {
    Opened opened;
    opened.report.kind = "smime";
    Cms cms = ReadStructure(structure);
    if (!cms) {
        opened.report.signature = "bad";
        opened.report.signatureReason = "not a CMS structure";
        Crypto().ERR_clear_error();
        return opened;
    }
    const int type = Crypto().OBJ_obj2nid(Crypto().CMS_get0_type(cms.get()));
    if (type == NID_pkcs7_signed) {
        opened.report.opaque = true;
        std::string content;
        // The null stands for detached content: here the structure carries its own.
        ReadSigned(cms.get(), nullptr, trust_->Get(), opened.report, &content);
        if (opened.report.signature != "good") {
            // The content still shows, with the statement saying it does not hold.
            ASN1_OCTET_STRING** carried = Crypto().CMS_get0_content(cms.get());
            if (carried != nullptr && *carried != nullptr) {
                content.assign(
                    reinterpret_cast<const char*>(Crypto().ASN1_STRING_get0_data(*carried)),
                    static_cast<size_t>(Crypto().ASN1_STRING_length(*carried)));
            }
        }
        // Empty content is not passed on, so opened.content keeps its initial state.
        if (!content.empty()) {
            opened.content = std::move(content);
        }
        return opened;
    }
    if (type != NID_pkcs7_enveloped && type != NID_id_smime_ct_authEnvelopedData) {
        opened.report.signature = "bad";
        opened.report.signatureReason = "a CMS structure of another kind";
        return opened;
    }
    opened.report.encrypted = true;
    STACK_OF(CMS_RecipientInfo)* recipients = Crypto().CMS_get0_RecipientInfos(cms.get());
    // Listed before the key is looked at, so that the report names the recipients even when
    // nothing can be decrypted.
    for (int i = 0; recipients != nullptr && i < StackCount(recipients); ++i) {
        opened.report.recipients.push_back(
            RecipientText(StackItem<CMS_RecipientInfo>(recipients, i)));
    }
    if (!key_) {
        opened.report.decryptReason = "no key given";
        return opened;
    }
    KeyPair pair = ReadKeyPair(*key_);
    Key& key = pair.key;
    Certificate& certificate = pair.certificate;
    Bio out(Crypto().BIO_new(Crypto().BIO_s_mem()));
    Crypto().ERR_clear_error();
    // A missing key is told apart from a key that does not fit. The certificate may be null here,
    // and OpenSSL then tries the key on the recipients without knowing which one it belongs to.
    if (!key) {
        opened.report.decryptReason = "the key could not be read";
    } else if (Crypto().CMS_decrypt(cms.get(), key.get(), certificate.get(), nullptr, out.get(),
                                    CMS_BINARY) != 1) {
        opened.report.decryptReason = "the key does not open it";
    } else {
        opened.report.decrypted = true;
        // Set even when the decrypted content is empty, unlike the signed case above.
        opened.content = BioText(out.get());
    }
    Crypto().ERR_clear_error();
    return opened;
}

}  // namespace quorlen::containers
