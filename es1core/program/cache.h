// A context's generated programs: a red-black tree ordered by the bytes of their keys, and a list
// in order of last use. Every node is in both.
#pragma once

#include "program/program.h"

namespace k17::es1 {

// Directions in the tree. Smaller keys are to the left.
inline constexpr bool kLeft = false;
inline constexpr bool kRight = true;

struct es1_program_cache_node {
    es1_program_cache_node* child[2] = {};
    bool red = false;
    es1_program_cache_node* next = this;
    es1_program_cache_node* previous = this;
    es1_program_entry entry;

    void unlink() {
        previous->next = next;
        next->previous = previous;
    }

    void link_before(es1_program_cache_node& other) {
        next = &other;
        previous = other.previous;
        previous->next = other.previous = this;
    }
};

struct es1_program_cache {
    es1_program_cache_node* root = nullptr;
    es1_program_cache_node sentinel;  // its next is the least recently used
    int capacity = 64;
    int count = 0;
    uint64_t builds = 0;
};

void es1_program_cache_create(es1_context& ctx);
void es1_program_cache_destroy(es1_context& ctx);

// Makes the program for the context's key current, building it if need be. After a failure no
// entry is current.
void es1_select_program(es1_context& ctx);

es1_program_cache_node* es1_tree_find(const es1_program_cache& cache, const es1_state_key& key);
// The node's key must not be in the tree yet.
void es1_tree_insert(es1_program_cache& cache, es1_program_cache_node& node);
// Returns the node that has left the tree and now carries the key's entry, still in the list.
// Another entry may have moved to a different node, keeping its place in the list.
es1_program_cache_node* es1_tree_remove(es1_program_cache& cache, const es1_state_key& key);

}  // namespace k17::es1
