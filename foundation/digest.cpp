#include "foundation/digest.h"

#include <openssl/evp.h>

#include <new>

namespace quorlen {

namespace {

const EVP_MD* Algorithm(DigestKind kind) {
    switch (kind) {
        case DigestKind::Md5:
            return EVP_md5();
        case DigestKind::Sha1:
            return EVP_sha1();
        case DigestKind::Sha256:
            break;
    }
    return EVP_sha256();
}

}  // namespace

struct Digest::Context {
    EVP_MD_CTX* context = nullptr;
    const EVP_MD* algorithm = nullptr;
    ~Context() { EVP_MD_CTX_free(context); }
};

Digest::Digest(DigestKind kind) : context_(std::make_unique<Context>()) {
    context_->algorithm = Algorithm(kind);
    context_->context = EVP_MD_CTX_new();
    // Initialising a built-in digest fails only when memory runs out.
    if (context_->context == nullptr ||
        EVP_DigestInit_ex(context_->context, context_->algorithm, nullptr) != 1) {
        throw std::bad_alloc();
    }
}

Digest::~Digest() = default;

void Digest::Update(std::string_view bytes) {
    EVP_DigestUpdate(context_->context, bytes.data(), bytes.size());
}

std::string Digest::Bytes() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->context, value, &length);
    EVP_DigestInit_ex(context_->context, context_->algorithm, nullptr);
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
