// Chained hash containers with caller-supplied hash and equality. As with a three-way comparison,
// the equality callback answers 0 for a match.
#pragma once

#include <cstdint>

#include "core/ptr_array.h"

namespace k17::sc {

template <typename Entry, typename Key>
struct HashTable {
    using key_type = Key;
    using Bucket = PtrArray<Entry>;
    using Equal = int (*)(Key stored, Key key);
    using Hash = std::uint32_t (*)(Key key);

    std::uint32_t bucketCount = 0;   // A power of two, at least 2.
    std::uint32_t elementCount = 0;  // Insertions so far; removal does not lower it.
    Bucket** buckets = nullptr;      // Null for a bucket never used.
    Equal equal = nullptr;
    Hash hash = nullptr;
    Arena* arena = nullptr;

    Bucket*& BucketOf(Key key) const { return buckets[hash(key) & (bucketCount - 1)]; }
};

template <typename Key, typename Value>
struct HashPair {
    Key key;
    Value value;
};

template <typename T>
using HashSet = HashTable<T, T>;
template <typename Key, typename Value>
using HashMap = HashTable<HashPair<Key, Value>, Key>;

namespace hash_detail {

template <typename Key, typename Entry>
Key KeyOf(const Entry& entry) {
    if constexpr (std::is_same_v<Entry, Key>) {
        return entry;
    } else {
        return entry.key;
    }
}

// Splitting walks each bucket backwards, so it reverses the order of equal keys.
template <typename Entry, typename Key>
void Grow(HashTable<Entry, Key>* table) {
    const std::uint32_t oldCount = table->bucketCount;
    PtrArray<Entry>** old = table->buckets;
    table->bucketCount = 2 * oldCount;
    table->buckets = ArenaArray<PtrArray<Entry>*>(table->arena, table->bucketCount);
    for (std::uint32_t i = 0; i < oldCount; ++i) {
        if (!old[i]) continue;
        for (int j = old[i]->size() - 1; j >= 0; --j) {
            const Entry entry = (*old[i])[j];
            PtrArray<Entry>*& bucket = table->BucketOf(KeyOf<Key>(entry));
            if (!bucket) bucket = PtrArrayNew<Entry>(table->arena);
            bucket->push_back(entry);
        }
    }
}

template <typename Entry, typename Key>
void Insert(HashTable<Entry, Key>* table, const Entry& entry) {
    PtrArray<Entry>*& bucket = table->BucketOf(KeyOf<Key>(entry));
    if (!bucket) bucket = PtrArrayNew<Entry>(table->arena);
    *PtrArrayInsertAt(bucket, 0) = entry;
    if (static_cast<std::uint32_t>(bucket->size()) > table->bucketCount) Grow(table);
    ++table->elementCount;
}

template <typename Entry, typename Key>
Entry* Find(const HashTable<Entry, Key>* table, Key key) {
    const PtrArray<Entry>* bucket = table->BucketOf(key);
    if (!bucket) return nullptr;
    for (Entry& entry : *bucket) {
        if (table->equal(KeyOf<Key>(entry), key) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace hash_detail

// Sets up a set or a map with the smallest power of two of buckets that meets the request.
template <typename Entry, typename Key>
HashTable<Entry, Key>* HashSetInit(HashTable<Entry, Key>* table, Arena* arena,
                                   typename HashTable<Entry, Key>::Equal equal,
                                   typename HashTable<Entry, Key>::Hash hash,
                                   std::uint32_t requestedBuckets) {
    std::uint32_t count = 2;
    while (count < requestedBuckets && count < (1u << 31)) count *= 2;
    *table = {count, 0, ArenaArray<PtrArray<Entry>*>(arena, count), equal, hash, arena};
    return table;
}

template <typename T>
T HashSetFind(const HashSet<T>* set, typename HashSet<T>::key_type key) {
    const T* found = hash_detail::Find(set, key);
    return found ? *found : T{};
}

// Always inserts, in front of any equal element.
template <typename T>
void HashSetInsert(HashSet<T>* set, typename HashSet<T>::key_type element) {
    hash_detail::Insert(set, element);
}

template <typename T>
void HashSetRemove(HashSet<T>* set, typename HashSet<T>::key_type key) {
    if (const T* found = hash_detail::Find(set, key)) {
        PtrArray<T>* bucket = set->BucketOf(key);
        PtrArrayRemoveAt(bucket, static_cast<int>(found - bucket->data));
    }
}

template <typename T>
void HashSetGrow(HashSet<T>* set) {
    hash_detail::Grow(set);
}

// Ends the set's use; it needs HashSetInit again afterwards.
template <typename T>
void HashSetClear(HashSet<T>* set) {
    for (std::uint32_t i = 0; i < set->bucketCount; ++i) ArenaDelete(set->buckets[i]);
    ArenaFreeLast(set->arena, set->buckets);
    *set = {};
}

// Visits the buckets upward and each bucket from its last entry to its first.
template <typename T>
struct HashIter {
    const HashSet<T>* set = nullptr;
    std::int32_t bucketIndex = -1;
    std::int32_t position = -1;
    T current{};  // Null at the end.
};

template <typename T>
void HashIterNext(HashIter<T>* iter) {
    while (iter->position < 0) {
        if (static_cast<std::uint32_t>(iter->bucketIndex + 1) >= iter->set->bucketCount) {
            iter->current = T{};
            return;
        }
        const PtrArray<T>* bucket = iter->set->buckets[++iter->bucketIndex];
        iter->position = bucket ? bucket->size() - 1 : -1;
    }
    iter->current = (*iter->set->buckets[iter->bucketIndex])[iter->position--];
}

template <typename T>
void HashIterInit(HashIter<T>* iter, const HashSet<T>* set) {
    *iter = {set};
    HashIterNext(iter);
}

template <typename Key, typename Value>
void HashMapCtor(HashMap<Key, Value>* map, Arena* arena,
                 typename HashMap<Key, Value>::Equal compare,
                 typename HashMap<Key, Value>::Hash hash, std::uint32_t sizeHint) {
    HashSetInit(map, arena, compare, hash, sizeHint);
}

template <typename Key, typename Value>
Value HashMapFind(const HashMap<Key, Value>* map, std::type_identity_t<Key> key) {
    const HashPair<Key, Value>* found = hash_detail::Find(map, key);
    return found ? found->value : Value{};
}

// A key may have several values; only an identical pair is left out.
template <typename Key, typename Value>
void HashMapInsert(HashMap<Key, Value>* map, std::type_identity_t<Key> key,
                   std::type_identity_t<Value> value) {
    if (const auto* bucket = map->BucketOf(key)) {
        for (const HashPair<Key, Value>& pair : *bucket) {
            if (map->equal(pair.key, key) == 0 && pair.value == value) return;
        }
    }
    hash_detail::Insert(map, HashPair<Key, Value>{key, value});
}

template <typename Key, typename Value>
void HashMapGrow(HashMap<Key, Value>* map) {
    hash_detail::Grow(map);
}

template <typename Key, typename Value>
void HashMapClear(HashMap<Key, Value>* map) {
    for (std::uint32_t i = 0; i < map->bucketCount; ++i) {
        ArenaDelete(map->buckets[i]);
        map->buckets[i] = nullptr;
    }
}

}  // namespace k17::sc
