// GPGME's functions the OpenPGP reader calls, bound when the first OpenPGP part is read.
#pragma once

#include <gpgme.h>

#include "foundation/shared_library.h"

namespace quorlen::containers {

// clang-format off
#define QUORLEN_GPGME_FUNCTIONS(X) \
    X(gpgme_check_version) \
    X(gpgme_new) \
    X(gpgme_release) \
    X(gpgme_set_protocol) \
    X(gpgme_set_armor) \
    X(gpgme_set_offline) \
    X(gpgme_ctx_set_engine_info) \
    X(gpgme_data_new) \
    X(gpgme_data_new_from_mem) \
    X(gpgme_data_release) \
    X(gpgme_data_release_and_get_mem) \
    X(gpgme_free) \
    X(gpgme_get_key) \
    X(gpgme_key_unref) \
    X(gpgme_op_decrypt_result) \
    X(gpgme_op_decrypt_verify) \
    X(gpgme_op_verify) \
    X(gpgme_op_verify_result) \
    X(gpgme_strerror) \
    X(gpgme_op_keylist_start) \
    X(gpgme_op_keylist_next) \
    X(gpgme_op_keylist_end)
// clang-format on

struct GpgmeLibrary {
    QUORLEN_GPGME_FUNCTIONS(QUORLEN_LIBRARY_MEMBER)

    // Loaded and bound once; nullptr when the library cannot be opened.
    static const GpgmeLibrary* Get();
};

}  // namespace quorlen::containers
