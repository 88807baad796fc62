// The cursor the MIME codec's attachment list are looked up through: every lookup order, appends
// and replaced heads answer what a walk from the head answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/record_cursor.h"

namespace {

using quorlen::codecs::RecordCursor;

struct Node {
    int value = 0;
    Node* next = nullptr;
};

// A list that owns its nodes, and the plain walk the cursor must agree with.
struct List {
    std::vector<std::unique_ptr<Node>> nodes;
    Node* head = nullptr;

    void Append(int value) {
        nodes.push_back(std::make_unique<Node>(Node{value, nullptr}));
        if (nodes.size() == 1) {
            head = nodes.back().get();
        } else {
            nodes[nodes.size() - 2]->next = nodes.back().get();
        }
    }
    void PushFront(int value) {
        nodes.push_back(std::make_unique<Node>(Node{value, head}));
        head = nodes.back().get();
    }
    Node* Walk(int32_t index) const {
        Node* node = index < 0 ? nullptr : head;
        for (; node != nullptr && index > 0; --index) {
            node = node->next;
        }
        return node;
    }
    int32_t Size() const {
        int32_t count = 0;
        for (Node* node = head; node != nullptr; node = node->next) {
            ++count;
        }
        return count;
    }
};

TEST(RecordCursor, AnyLookupOrderAnswersAsAWalkFromTheHead) {
    List list;
    RecordCursor<Node> cursor;
    EXPECT_EQ(cursor.At(list.head, 0), nullptr);
    EXPECT_EQ(cursor.Count(list.head), 0);
    for (int i = 0; i < 10; ++i) {
        list.Append(i);
    }
    // Forward, backward, repeated, out of range on both sides, and past the end then back.
    const std::vector<int32_t> order = {0, 1, 2, 2, 7, 3, 9, 10, 11, -1, 5, 0, 8, 4, 100, 6};
    for (int32_t index : order) {
        EXPECT_EQ(cursor.At(list.head, index), list.Walk(index)) << index;
    }
    EXPECT_EQ(cursor.Count(list.head), 10);
}

TEST(RecordCursor, AppendsAndANewHeadAreSeenWithoutForgetting) {
    List list;
    RecordCursor<Node> cursor;
    list.Append(0);
    list.Append(1);
    EXPECT_EQ(cursor.Count(list.head), 2);
    EXPECT_EQ(cursor.At(list.head, 1), list.Walk(1));
    list.Append(2);  // after the record the cursor stands on
    EXPECT_EQ(cursor.Count(list.head), 3);
    EXPECT_EQ(cursor.At(list.head, 2)->value, 2);
    list.PushFront(-1);  // every index moves by one
    EXPECT_EQ(cursor.Count(list.head), list.Size());
    for (int32_t index = 0; index < 5; ++index) {
        EXPECT_EQ(cursor.At(list.head, index), list.Walk(index)) << index;
    }
}

TEST(RecordCursor, ForgetStartsOverFromTheHead) {
    List list;
    RecordCursor<Node> cursor;
    for (int i = 0; i < 4; ++i) {
        list.Append(i);
    }
    ASSERT_EQ(cursor.At(list.head, 3)->value, 3);
    ASSERT_EQ(cursor.Count(list.head), 4);
    // A record taken out of the middle: the owner forgets, and the lookups walk again.
    list.nodes[1]->next = list.nodes[3].get();
    cursor.Forget();
    EXPECT_EQ(cursor.Count(list.head), 3);
    EXPECT_EQ(cursor.At(list.head, 2)->value, 3);
    EXPECT_EQ(cursor.At(list.head, 3), nullptr);
}

}  // namespace
