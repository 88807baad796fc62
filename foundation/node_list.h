// The node handling that the narrow and the wide string list share: nodes with an owned text,
// linked through next/previous from a head pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace quorlen::node_list {

// Appends a node holding a copy of `text` after `tail` (or as the head of an empty list) and
// answers the new node.
template <typename Node, typename Char>
Node* Append(Node*& head, Node* tail, const Char* text) {
    const std::basic_string_view<Char> view(text);
    auto copy = std::make_unique<Char[]>(view.size() + 1);
    view.copy(copy.get(), view.size());
    copy[view.size()] = Char{};

    auto node = std::make_unique<Node>();
    node->text = copy.release();
    node->previous = tail;
    if (tail == nullptr) {
        head = node.get();
    } else {
        tail->next = node.get();
    }
    return node.release();
}

// Frees every node from the head on, one at a time (never recursively).
template <typename Node>
void Clear(Node*& head) {
    while (head != nullptr) {
        std::unique_ptr<Node> node(head);
        head = node->next;
        delete[] node->text;
    }
}

template <typename Node>
Node* Last(Node* head) {
    Node* node = head;
    while (node != nullptr && node->next != nullptr) {
        node = node->next;
    }
    return node;
}

template <typename Node>
int32_t Count(const Node* head) {
    int32_t count = 0;
    for (const Node* node = head; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

template <typename Node>
Node* At(Node* head, int32_t index) {
    if (index < 0) {
        return nullptr;
    }
    Node* node = head;
    for (; node != nullptr && index > 0; --index) {
        node = node->next;
    }
    return node;
}

// The first node whose text equals `text` code unit by code unit.
template <typename Node, typename Char>
Node* FindExact(Node* head, const Char* text) {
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

}  // namespace quorlen::node_list
