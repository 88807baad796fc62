// The whole document open: the raw text and the message load (with the LF-only copy), the tree
// built into a recording sink, and the three readings of the body pane.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tests/support/recording_views.h"
#include "viewer/quorlen_doc.h"
#include "viewer_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The document opens files by path.
    fuzz::WriteScratch(data, size);
    const std::u16string path = fuzz::ScratchFile().u16string();
    CQuorlenDoc document;
    quorlen::test::StatusRecorder status;
    if (!document.OnOpenDocument(path.c_str(), &status)) {
        return 0;
    }
    quorlen::test::TreeCounter tree;
    quorlen::test::PaneRecorder pane;
    fuzz::ShowEveryReading(document, &tree, pane, status);
    return 0;
}
