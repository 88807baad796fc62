// The whole document open: the raw text and the message load (with the LF-only copy), the tree
// built into a recording sink, and the three readings of the body pane.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "viewer/quorlen_doc.h"
#include "viewer_walk.h"

namespace {

class RecordingTree : public TreeSink {
  public:
    Item InsertItem(std::u16string_view text, Item, Position) override {
        characters += text.size();
        return ++items;
    }
    void Expand(Item) override {}

    Item items = 0;
    size_t characters = 0;
};

class NullPane : public TextPane {
  public:
    void SetText(std::u16string_view text) override { length = text.size(); }
    void SetFont(int32_t, int32_t, int32_t, std::u16string_view) override {}
    std::u16string Text() const { return {}; }
    size_t length = 0;
};

class NullStatus : public StatusLine {
  public:
    void SetPaneText(int32_t, std::u16string_view) override {}
};

// The document opens files by path, so the input goes through a scratch file in memory-backed
// storage when there is one.
const std::string& ScratchPath() {
    static const std::string path = [] {
        std::string name = access("/dev/shm", W_OK) == 0 ? "/dev/shm/quorlen-doc-XXXXXX"
                                                         : "/tmp/quorlen-doc-XXXXXX";
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd >= 0) {
            close(fd);
        }
        return std::string(buffer.data());
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);

    const std::u16string path(ScratchPath().begin(), ScratchPath().end());
    CQuorlenDoc document;
    NullStatus status;
    if (!document.OnOpenDocument(path.c_str(), &status)) {
        return 0;
    }
    RecordingTree tree;
    NullPane pane;
    fuzz::ShowEveryReading(document, &tree, pane, status);
    return 0;
}
