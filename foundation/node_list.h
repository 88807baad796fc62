// The list that the narrow and the wide string list share: nodes with an owned copy of a text,
// linked through next/previous from a head pointer that callers walk.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace quorlen {

template <typename Node, typename Char>
class NodeList {
  public:
    Node* head = nullptr;

    NodeList() = default;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    virtual ~NodeList() { FreeNodes(); }

    // Appends a copy of the text; answers 1.
    int32_t AddString(const Char* text) {
        if (text == nullptr) {
            return 1;
        }
        if (head == nullptr || tail_ == nullptr || tail_->next != nullptr) {
            tail_ = Last();
        }
        const std::basic_string_view<Char> view(text);
        auto copy = std::make_unique<Char[]>(view.size() + 1);
        view.copy(copy.get(), view.size());
        auto node = std::make_unique<Node>();
        node->text = copy.release();
        node->previous = tail_;
        (tail_ == nullptr ? head : tail_->next) = node.get();
        tail_ = node.release();
        return 1;
    }

    // Frees every entry; answers 1.
    int32_t ClearList() {
        FreeNodes();
        return 1;
    }

    int32_t Count() const {
        int32_t count = 0;
        for (const Node* node = head; node != nullptr; node = node->next) {
            ++count;
        }
        return count;
    }

    // The text at a 0-based index, or null.
    const Char* TextAt(int32_t index) const {
        if (index < 0) {
            return nullptr;
        }
        const Node* node = head;
        for (; node != nullptr && index > 0; --index) {
            node = node->next;
        }
        return node != nullptr ? node->text : nullptr;
    }

    // The first node whose text equals the given one code unit by code unit, or null.
    Node* Find(const Char* text) const {
        if (text == nullptr) {
            return nullptr;
        }
        const std::basic_string_view<Char> wanted(text);
        for (Node* node = head; node != nullptr; node = node->next) {
            if (std::basic_string_view<Char>(node->text) == wanted) {
                return node;
            }
        }
        return nullptr;
    }

  private:
    Node* Last() const {
        Node* node = head;
        while (node != nullptr && node->next != nullptr) {
            node = node->next;
        }
        return node;
    }

    // One node at a time from the head on, never recursively.
    void FreeNodes() {
        while (head != nullptr) {
            std::unique_ptr<Node> node(head);
            head = node->next;
            delete[] node->text;
        }
        tail_ = nullptr;
    }

    // The last node, so that appending does not walk the list; checked against head before use.
    Node* tail_ = nullptr;
};

}  // namespace quorlen
