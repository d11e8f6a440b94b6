// The cache's red-black tree. Insertion and removal each restore the balance in one pass down from
// a false root, so nodes need no parent link.
#include "program/cache.h"

namespace k17::es1 {
namespace {

using Node = es1_program_cache_node;

bool is_red(const Node* node) { return node && node->red; }

bool direction_of(const es1_state_key& key, const Node& from) {
    return compare_keys(from.entry.key, key) < 0 ? kRight : kLeft;
}

Node*& link_to(Node& parent, const Node* child) {
    return parent.child[parent.child[kRight] == child];
}

// Lifts the child opposite `direction`, and returns it.
Node* es1_tree_rotate(Node* node, bool direction) {
    Node* lifted = node->child[!direction];
    node->child[!direction] = lifted->child[direction];
    lifted->child[direction] = node;
    node->red = true;
    lifted->red = false;
    return lifted;
}

Node* rotate_twice(Node* node, bool direction) {
    node->child[!direction] = es1_tree_rotate(node->child[!direction], !direction);
    return es1_tree_rotate(node, direction);
}

// Lifts the outer or the inner grandchild on `side`.
Node* lift_grandchild(Node* node, bool side, bool outer) {
    return outer ? es1_tree_rotate(node, !side) : rotate_twice(node, !side);
}

// Reddens a black node that has two black children, at the expense of its sibling.
void borrow_red(Node& grandparent, Node& parent, bool side) {
    Node* node = parent.child[side];
    Node* sibling = parent.child[!side];
    if (!sibling) return;
    if (!is_red(sibling->child[kLeft]) && !is_red(sibling->child[kRight])) {
        parent.red = false;
        sibling->red = node->red = true;
        return;
    }
    Node*& link = link_to(grandparent, &parent);
    link = lift_grandchild(&parent, !side, !is_red(sibling->child[side]));
    node->red = link->red = true;
    link->child[kLeft]->red = link->child[kRight]->red = false;
}

// The order of use belongs to the entries, so the nodes exchange their places in the list too.
void exchange_entries(Node& a, Node& b) {
    std::swap(a.entry, b.entry);
    Node& after_a = *a.next;
    Node& after_b = *b.next;
    if (&after_b != &a) {
        a.unlink();
        a.link_before(after_b);
    }
    if (&after_a != &b) {
        b.unlink();
        b.link_before(after_a);
    }
}

void adopt_root(es1_program_cache& cache, const Node& false_root) {
    cache.root = false_root.child[kRight];
    if (cache.root) cache.root->red = false;
}

}  // namespace

Node* es1_tree_find(const es1_program_cache& cache, const es1_state_key& key) {
    Node* node = cache.root;
    while (node) {
        const int order = compare_keys(node->entry.key, key);
        if (order == 0) break;
        node = node->child[order < 0 ? kRight : kLeft];
    }
    return node;
}

void es1_tree_insert(es1_program_cache& cache, Node& added) {
    added.red = true;
    added.child[kLeft] = added.child[kRight] = nullptr;

    Node false_root = {.child = {nullptr, cache.root}};
    Node* great_grandparent = nullptr;
    Node* grandparent = nullptr;
    Node* parent = &false_root;
    bool direction = kRight;
    for (;;) {
        Node* node = parent->child[direction];
        if (!node) {
            node = parent->child[direction] = &added;
        } else if (is_red(node->child[kLeft]) && is_red(node->child[kRight])) {
            node->red = node != false_root.child[kRight];
            node->child[kLeft]->red = node->child[kRight]->red = false;
        }
        // A rotation leaves fewer known ancestors, but the next two levels cannot need another.
        if (node->red && parent->red) {
            const bool side = grandparent->child[kRight] == parent;
            Node*& link = link_to(*great_grandparent, grandparent);
            link = lift_grandchild(grandparent, side, side == direction);
            parent = link == node ? great_grandparent : parent;
            grandparent = link == node ? nullptr : great_grandparent;
        }
        if (node == &added) break;
        great_grandparent = grandparent;
        grandparent = parent;
        parent = node;
        direction = direction_of(added.entry.key, *node);
    }
    adopt_root(cache, false_root);
}

Node* es1_tree_remove(es1_program_cache& cache, const es1_state_key& key) {
    Node false_root = {.child = {nullptr, cache.root}};
    Node* parent = nullptr;
    Node* node = &false_root;
    Node* found = nullptr;
    bool direction = kRight;

    // Walks on to the key's in-order neighbour, which is red on arrival and so can simply leave.
    while (node->child[direction]) {
        Node* grandparent = std::exchange(parent, node);
        const bool side = direction;
        node = node->child[side];
        direction = direction_of(key, *node);
        if (compare_keys(node->entry.key, key) == 0) found = node;

        if (node->red || is_red(node->child[direction])) continue;
        if (is_red(node->child[!direction]))
            parent = parent->child[side] = es1_tree_rotate(node, direction);
        else if (grandparent)
            borrow_red(*grandparent, *parent, side);
    }

    if (found) {
        link_to(*parent, node) = node->child[node->child[kLeft] ? kLeft : kRight];
        if (found != node) exchange_entries(*found, *node);
    }
    adopt_root(cache, false_root);
    return found ? node : nullptr;
}

}  // namespace k17::es1
