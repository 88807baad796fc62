// The functions of OpenSSL's libcrypto the digests, the S/MIME reader, the Outlook reader and
// the DKIM check call, bound when the first of them is needed: a message that needs none of
// them never loads the library.
#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "foundation/shared_library.h"

namespace quorlen {

// clang-format off
#define QUORLEN_CRYPTO_FUNCTIONS(X) \
    X(EVP_MD_fetch) \
    X(EVP_md5) \
    X(EVP_sha1) \
    X(EVP_sha256) \
    X(EVP_MD_CTX_free) \
    X(EVP_MD_CTX_new) \
    X(EVP_DigestInit_ex) \
    X(EVP_DigestUpdate) \
    X(EVP_DigestFinal_ex) \
    X(EVP_EncodeBlock) \
    X(EVP_PKEY_free) \
    X(d2i_PKCS12_bio) \
    X(PKCS12_parse) \
    X(PKCS12_free) \
    X(OPENSSL_cleanse) \
    X(BIO_new_mem_buf) \
    X(BIO_free) \
    X(PEM_read_bio_PUBKEY) \
    X(EVP_PKEY_new_raw_public_key) \
    X(d2i_PUBKEY) \
    X(d2i_PublicKey) \
    X(EVP_DigestVerifyInit) \
    X(EVP_DigestVerify) \
    X(EVP_DigestVerifyUpdate) \
    X(EVP_DigestVerifyFinal) \
    X(BIO_free_all) \
    X(CMS_ContentInfo_free) \
    X(X509_STORE_free) \
    X(X509_STORE_CTX_free) \
    X(X509_free) \
    X(OPENSSL_sk_pop_free) \
    X(OPENSSL_sk_num) \
    X(OPENSSL_sk_value) \
    X(CRYPTO_free) \
    X(BIO_ctrl) \
    X(d2i_CMS_bio) \
    X(BIO_new) \
    X(BIO_s_mem) \
    X(X509_NAME_print_ex) \
    X(BN_free) \
    X(ASN1_INTEGER_to_BN) \
    X(BN_bn2hex) \
    X(ASN1_TIME_to_tm) \
    X(X509_get1_email) \
    X(X509_email_free) \
    X(X509_get_subject_name) \
    X(X509_get_issuer_name) \
    X(X509_get0_serialNumber) \
    X(X509_get0_notBefore) \
    X(X509_get0_notAfter) \
    X(CMS_get0_SignerInfos) \
    X(CMS_SignerInfo_cert_cmp) \
    X(ERR_peek_last_error) \
    X(ERR_reason_error_string) \
    X(CMS_verify) \
    X(ERR_clear_error) \
    X(X509_get_default_cert_file_env) \
    X(X509_get_default_cert_file) \
    X(X509_get_default_cert_dir_env) \
    X(X509_get_default_cert_dir) \
    X(X509_STORE_new) \
    X(X509_STORE_load_file) \
    X(X509_STORE_load_path) \
    X(X509_STORE_set_default_paths) \
    X(X509_STORE_CTX_new) \
    X(X509_STORE_CTX_init) \
    X(X509_STORE_CTX_set_purpose) \
    X(X509_verify_cert) \
    X(X509_verify_cert_error_string) \
    X(X509_STORE_CTX_get_error) \
    X(CMS_get1_certs) \
    X(CMS_RecipientInfo_type) \
    X(CMS_RecipientInfo_ktri_get0_signer_id) \
    X(BIO_new_file) \
    X(PEM_read_bio_PrivateKey) \
    X(PEM_read_bio_X509) \
    X(OBJ_obj2nid) \
    X(CMS_get0_type) \
    X(CMS_get0_content) \
    X(ASN1_STRING_get0_data) \
    X(ASN1_STRING_length) \
    X(CMS_get0_RecipientInfos) \
    X(CMS_decrypt)
// clang-format on

struct CryptoLibrary {
    QUORLEN_CRYPTO_FUNCTIONS(QUORLEN_LIBRARY_MEMBER)

    // Loaded and bound once; nullptr when libcrypto cannot be opened.
    static const CryptoLibrary* Get();
};

// The table, for code that may assume the library is there: digests, which cannot be had
// without it, and the readers below once they have checked Get(). Throws when it is missing.
const CryptoLibrary& Crypto();

}  // namespace quorlen
