// Doubles for the three interfaces the viewer logic drives: a text pane, a status line and a
// tree, each keeping what it was told so that tests and fuzz targets can look at it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/status_line.h"
#include "viewer/text_pane.h"
#include "viewer/tree_sink.h"

namespace quorlen::test {

// Keeps the pane's text and font, and counts the texts it was given.
struct PaneRecorder : TextPane {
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
    const std::u16string& Text() const { return text; }
};

// Keeps every message of the message pane (pane 0), in order.
struct StatusRecorder : StatusLine {
    std::vector<std::u16string> texts;

    void SetPaneText(int32_t pane, std::u16string_view text) override {
        if (pane == 0) {
            texts.emplace_back(text);
        }
    }
    std::u16string Last() const { return texts.empty() ? std::u16string() : texts.back(); }
};

// Records every call as it came, without arranging anything: item k is inserts[k - 1].
struct TreeRecorder : TreeSink {
    struct Insert {
        std::u16string text;
        Item parent;
        Position position;
    };
    std::vector<Insert> inserts;
    std::vector<Item> expanded;

    Item InsertItem(std::u16string_view text, Item parent, Position position) override {
        inserts.push_back({std::u16string(text), parent, position});
        return static_cast<Item>(inserts.size());
    }
    void Expand(Item item) override { expanded.push_back(item); }

    const Insert& At(Item item) const { return inserts.at(static_cast<size_t>(item) - 1); }
    bool WasExpanded(Item item) const {
        return std::find(expanded.begin(), expanded.end(), item) != expanded.end();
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

// Counts the items and their characters and keeps nothing, for trees of any size.
struct TreeCounter : TreeSink {
    Item items = 0;
    size_t characters = 0;

    Item InsertItem(std::u16string_view text, Item, Position) override {
        characters += text.size();
        return ++items;
    }
    void Expand(Item) override {}
};

}  // namespace quorlen::test
