// libgsf's functions the Outlook reader calls, bound when the first Outlook item is read.
#pragma once

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include "foundation/shared_library.h"

namespace quorlen::containers {

// clang-format off
#define QUORLEN_GSF_FUNCTIONS(X) \
    X(gsf_init) \
    X(gsf_input_memory_new) \
    X(gsf_input_size) \
    X(gsf_input_read) \
    X(gsf_infile_msole_new) \
    X(gsf_infile_get_type) \
    X(gsf_infile_num_children) \
    X(gsf_infile_name_by_index) \
    X(gsf_infile_child_by_index) \
    X(gsf_infile_child_by_name) \
    X(g_object_unref) \
    X(g_error_free) \
    X(g_type_check_instance_is_a)
// clang-format on

struct GsfLibrary {
    QUORLEN_GSF_FUNCTIONS(QUORLEN_LIBRARY_MEMBER)

    // Loaded, bound and initialised once; nullptr when libgsf cannot be opened.
    static const GsfLibrary* Get();
};

}  // namespace quorlen::containers
