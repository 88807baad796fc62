#include "foundation/digest.h"

#include <new>

#include "foundation/crypto_library.h"

namespace quorlen {

namespace {

// The provider's implementation of `name`, or `builtIn` when it offers none.
const EVP_MD* Fetched(const char* name, const EVP_MD* builtIn) {
    const EVP_MD* fetched = Crypto().EVP_MD_fetch(nullptr, name, nullptr);
    return fetched != nullptr ? fetched : builtIn;
}

// Each algorithm is fetched once for the process and kept: a digest started from EVP_sha256()
// looks its implementation up again, under the library's locks, every time it is initialised,
// which costs more than hashing a small attachment and makes threads wait for each other.
const EVP_MD* Algorithm(DigestKind kind) {
    switch (kind) {
        case DigestKind::Md5: {
            static const EVP_MD* const md5 = Fetched("MD5", Crypto().EVP_md5());
            return md5;
        }
        case DigestKind::Sha1: {
            static const EVP_MD* const sha1 = Fetched("SHA1", Crypto().EVP_sha1());
            return sha1;
        }
        case DigestKind::Sha256:
            break;
    }
    static const EVP_MD* const sha256 = Fetched("SHA256", Crypto().EVP_sha256());
    return sha256;
}

}  // namespace

struct Digest::Context {
    EVP_MD_CTX* context = nullptr;
    const EVP_MD* algorithm = nullptr;
    ~Context() { Crypto().EVP_MD_CTX_free(context); }
};

Digest::Digest(DigestKind kind) : context_(std::make_unique<Context>()) {
    context_->algorithm = Algorithm(kind);
    context_->context = Crypto().EVP_MD_CTX_new();
    // Initialising a built-in digest fails only when memory runs out.
    if (context_->context == nullptr ||
        Crypto().EVP_DigestInit_ex(context_->context, context_->algorithm, nullptr) != 1) {
        throw std::bad_alloc();
    }
}

Digest::~Digest() = default;

void Digest::Update(std::string_view bytes) {
    Crypto().EVP_DigestUpdate(context_->context, bytes.data(), bytes.size());
}

std::string Digest::Bytes() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Crypto().EVP_DigestFinal_ex(context_->context, value, &length);
    Crypto().EVP_DigestInit_ex(context_->context, context_->algorithm, nullptr);
    return std::string(reinterpret_cast<const char*>(value), length);
}

std::string Digest::HexDigest() {
    return Hex(Bytes());
}

std::string Digest::BytesOf(DigestKind kind, std::string_view bytes) {
    Digest digest(kind);
    digest.Update(bytes);
    return digest.Bytes();
}

std::string Digest::HexOf(DigestKind kind, std::string_view bytes) {
    return Hex(BytesOf(kind, bytes));
}

std::string Digest::Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    return out;
}

}  // namespace quorlen
