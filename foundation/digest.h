// Message digests (MD5, SHA-1, SHA-256) over bytes handed in pieces, computed by OpenSSL's
// libcrypto, which uses the processor's SHA instructions where it has them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quorlen {

enum class DigestKind { Md5, Sha1, Sha256 };

class Digest {
  public:
    explicit Digest(DigestKind kind);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Update(std::string_view bytes);
    // The digest of what was handed in since the last answer, as raw bytes or as lower-case
    // hexadecimal digits; the object starts afresh afterwards.
    std::string Bytes();
    std::string HexDigest();

    // One-shot forms.
    static std::string BytesOf(DigestKind kind, std::string_view bytes);
    static std::string HexOf(DigestKind kind, std::string_view bytes);
    static std::string Hex(std::string_view bytes);

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace quorlen
