// Shared pieces of the viewer tests: message files written on the fly, and recording panes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/status_line.h"
#include "viewer/text_pane.h"
#include "viewer/tree_sink.h"

namespace viewer_test {

// A file in a fresh temporary folder, removed with the object.
class TempFile {
  public:
    explicit TempFile(std::string_view bytes, const char* name = "message.eml") {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorlen-viewer-XXXXXX");
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        folder_ = mkdtemp(buffer.data());
        path_ = folder_ / name;
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::u16string WidePath() const { return path_.u16string(); }

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

inline std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

struct RecordedStatus : StatusLine {
    std::vector<std::u16string> texts;
    void SetPaneText(int32_t pane, std::u16string_view text) override {
        if (pane == 0) {
            texts.emplace_back(text);
        }
    }
};

struct RecordedPane : TextPane {
    std::u16string text;
    int32_t setTextCalls = 0;
    int32_t fontHeight = 0;
    int32_t fontWeight = 0;
    int32_t fontCharset = -1;
    std::u16string fontFace;
    void SetText(std::u16string_view value) override {
        text.assign(value);
        ++setTextCalls;
    }
    void SetFont(int32_t height, int32_t weight, int32_t gdiCharset,
                 std::u16string_view face) override {
        fontHeight = height;
        fontWeight = weight;
        fontCharset = gdiCharset;
        fontFace.assign(face);
    }
};

// Records every call as it came, without arranging anything.
struct CallRecordingTree : TreeSink {
    struct Insert {
        std::u16string text;
        Item parent;
        Position position;
    };
    std::vector<Insert> inserts;
    std::vector<Item> expanded;

    Item InsertItem(std::u16string_view text, Item parent, Position position) override {
        inserts.push_back({std::u16string(text), parent, position});
        return static_cast<Item>(inserts.size());  // item k is inserts[k - 1]
    }
    void Expand(Item item) override { expanded.push_back(item); }

    const Insert& At(Item item) const { return inserts.at(static_cast<size_t>(item) - 1); }
    bool WasExpanded(Item item) const {
        for (Item e : expanded) {
            if (e == item) {
                return true;
            }
        }
        return false;
    }
    std::vector<Item> ChildrenOf(Item parent) const {
        std::vector<Item> children;
        for (size_t i = 0; i < inserts.size(); ++i) {
            if (inserts[i].parent == parent) {
                children.push_back(static_cast<Item>(i + 1));
            }
        }
        return children;
    }
};

}  // namespace viewer_test
