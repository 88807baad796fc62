// Certificates and CMS structures made on the spot with OpenSSL, for the S/MIME tests: a
// signer with a self-signed certificate (current or expired), detached and opaque signatures,
// and enveloped data for that certificate.
#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorlen::test {

class SmimeSigner {
  public:
    // A fresh RSA key and a self-signed certificate for "Signer Test <signer@example.org>",
    // valid from `fromDays` to `untilDays` days from now.
    explicit SmimeSigner(long fromDays = -1, long untilDays = 30,
                         std::string commonName = "Signer Test") {
        key_.reset(EVP_RSA_gen(2048));
        certificate_.reset(X509_new());
        if (!key_ || !certificate_) {
            throw std::runtime_error("no key");
        }
        X509* x = certificate_.get();
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 0x1234ABCD);
        X509_gmtime_adj(X509_getm_notBefore(x), fromDays * 86400);
        X509_gmtime_adj(X509_getm_notAfter(x), untilDays * 86400);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0);
        X509_NAME_add_entry_by_txt(name, "emailAddress", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("signer@example.org"), -1,
                                   -1, 0);
        X509_set_issuer_name(x, name);
        X509_set_pubkey(x, key_.get());
        X509_sign(x, key_.get(), EVP_sha256());
    }

    // The DER of a signature over `content` (taken as bytes); opaque carries the content.
    std::string Sign(std::string_view content, bool opaque) const {
        Bio in(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
        const unsigned flags = CMS_BINARY | (opaque ? 0u : CMS_DETACHED);
        std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
            CMS_sign(certificate_.get(), key_.get(), nullptr, in.get(), flags),
            CMS_ContentInfo_free);
        return Der(cms.get());
    }

    // The DER of enveloped data for this certificate.
    std::string EncryptTo(std::string_view content) const {
        Bio in(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
        STACK_OF(X509)* recipients = sk_X509_new_null();
        sk_X509_push(recipients, certificate_.get());
        std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
            CMS_encrypt(recipients, in.get(), EVP_aes_256_cbc(), CMS_BINARY), CMS_ContentInfo_free);
        sk_X509_free(recipients);
        return Der(cms.get());
    }

    // The certificate, and the key encrypted with `password` (or in the clear when empty),
    // as PEM.
    std::string CertificatePem() const {
        Bio out(BIO_new(BIO_s_mem()));
        PEM_write_bio_X509(out.get(), certificate_.get());
        return Text(out.get());
    }
    std::string KeyPem(const std::string& password) const {
        Bio out(BIO_new(BIO_s_mem()));
        if (password.empty()) {
            PEM_write_bio_PrivateKey(out.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
        } else {
            PEM_write_bio_PrivateKey(out.get(), key_.get(), EVP_aes_256_cbc(),
                                     reinterpret_cast<const unsigned char*>(password.data()),
                                     static_cast<int>(password.size()), nullptr, nullptr);
        }
        return Text(out.get());
    }

  private:
    struct BioFree {
        void operator()(BIO* bio) const { BIO_free_all(bio); }
    };
    using Bio = std::unique_ptr<BIO, BioFree>;

    static std::string Text(BIO* bio) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        return std::string(data, static_cast<size_t>(size));
    }
    static std::string Der(CMS_ContentInfo* cms) {
        if (cms == nullptr) {
            throw std::runtime_error("CMS failed");
        }
        Bio out(BIO_new(BIO_s_mem()));
        i2d_CMS_bio(out.get(), cms);
        return Text(out.get());
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate_{nullptr, X509_free};
};

// Base64 in lines of 64, as a MIME body.
inline std::string Base64Lines(std::string_view bytes) {
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<size_t>(length));
    std::string lines;
    for (size_t at = 0; at < encoded.size(); at += 64) {
        lines.append(encoded, at, 64).append("\r\n");
    }
    return lines;
}

// A whole message: multipart/signed around `signedPart` with the detached signature.
inline std::string DetachedMessage(std::string_view signedPart, std::string_view signature) {
    return "From: signer@example.org\r\nSubject: signed\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; "
           "micalg=sha-256; boundary=\"sig\"\r\n\r\nThis is a signed message.\r\n--sig\r\n" +
           std::string(signedPart) +
           "\r\n--sig\r\nContent-Type: application/pkcs7-signature; name=smime.p7s\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(signature) + "\r\n--sig--\r\n";
}

// A whole message whose body is the CMS structure `der`, labelled with `smimeType`.
inline std::string WrappedMessage(std::string_view der, std::string_view smimeType) {
    return "From: signer@example.org\r\nSubject: wrapped\r\nMIME-Version: 1.0\r\n"
           "Content-Type: application/pkcs7-mime; smime-type=" +
           std::string(smimeType) +
           "; name=smime.p7m\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=smime.p7m\r\n\r\n" +
           Base64Lines(der);
}

}  // namespace quorlen::test
