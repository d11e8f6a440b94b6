// Intrusive doubly linked lists between two sentinels, for instructions, blocks and graph nodes.
#pragma once

#include "core/arena.h"

namespace k17::sc {

struct ListNode {
    ListNode* prev = nullptr;
    ListNode* next = nullptr;

    ListNode() = default;
    ListNode(const ListNode&) = default;
    ListNode& operator=(const ListNode&) = default;
    virtual ~ListNode() = default;
};

// The base of an element of a List<T>: its neighbours by type, null at either end.
template <typename T>
struct ListItem : ListNode {
    T* Next() const { return next && next->next ? static_cast<T*>(next) : nullptr; }
    T* Prev() const { return prev && prev->prev ? static_cast<T*>(prev) : nullptr; }
};

struct ListHead {
    ListNode head;
    ListNode tail;

    ListHead();
    ListHead(const ListHead&) = delete;
    ListHead& operator=(const ListHead&) = delete;
};

// Iteration fetches the successor before it hands out an element: the loop's body may remove or
// move that element, and does not meet what it inserts directly behind it.
template <typename T>
struct List : ListHead {
    class Iterator {
    public:
        explicit Iterator(ListNode* node) : node_(node), following_(node->next) {}
        T* operator*() const { return static_cast<T*>(node_); }
        void operator++() { *this = Iterator(following_); }
        bool operator!=(decltype(nullptr)) const { return following_ != nullptr; }

    private:
        ListNode* node_;
        ListNode* following_;
    };

    Iterator begin() const { return Iterator(head.next); }
    decltype(nullptr) end() const { return nullptr; }
    bool empty() const { return head.next == &tail; }
    T* first() const { return empty() ? nullptr : static_cast<T*>(head.next); }
    T* last() const { return empty() ? nullptr : static_cast<T*>(tail.prev); }
};

struct IrInstruction;
using InstList = List<IrInstruction>;

// Empties the list without touching its elements.
inline void ListInitHead(ListHead* list) {
    list->head.next = &list->tail;
    list->tail.prev = &list->head;
}

// The sentinels' outer links are null, which is how an element knows that it stands at an end.
inline void InstListCtor(ListHead* list) {
    list->head.prev = list->tail.next = nullptr;
    ListInitHead(list);
}

inline ListHead::ListHead() { InstListCtor(this); }

inline bool ListIsEmpty(const ListHead* list) { return list->head.next == &list->tail; }

inline int ListLength(const ListHead* list) {
    int length = 0;
    for (const ListNode* node = list->head.next; node != &list->tail; node = node->next) ++length;
    return length;
}

inline void ListLinkAfter(ListNode* node, ListNode* position) {
    node->prev = position;
    node->next = position->next;
    position->next->prev = node;
    position->next = node;
}

inline void ListLinkBefore(ListNode* node, ListNode* position) {
    ListLinkAfter(node, position->prev);
}

inline void ListAppend(ListHead* list, ListNode* node) { ListLinkBefore(node, &list->tail); }
inline void ListPrepend(ListHead* list, ListNode* node) { ListLinkAfter(node, &list->head); }

// The node keeps its own links, so a walk can go on from it. A node never linked is left alone.
inline void ListUnlink(ListNode* node) {
    if (!node->prev) return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

inline void ListDeleteAll(ListHead* list) {
    for (ListNode* node = list->head.next; node != &list->tail;) {
        ListNode* following = node->next;
        ArenaDelete(node);
        node = following;
    }
    ListInitHead(list);
}

inline void BlockUnlinkAndDelete(ListNode* node) {
    ListUnlink(node);
    ArenaDelete(node);
}

}  // namespace k17::sc
