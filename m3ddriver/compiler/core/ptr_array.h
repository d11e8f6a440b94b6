// The compiler's growable array. It mostly holds pointers, but takes any plain value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/arena.h"

namespace k17::sc {

// Growing leaves the old storage in place, so a range-for over an array that is being appended to
// safely visits the entries it had at the start.
template <typename T>
struct PtrArray {
    static_assert(std::is_trivially_copyable_v<T>);
    using value_type = T;
    static constexpr std::int32_t kInitialCapacity = 2;

    std::int32_t capacity = 0;
    std::int32_t count = 0;
    T* data = nullptr;
    Arena* arena = nullptr;

    PtrArray() = default;  // Needs ArenaArrayInit before it can grow.
    explicit PtrArray(Arena* from)
        : capacity(kInitialCapacity), data(ArenaArray<T>(from, kInitialCapacity)), arena(from) {}

    int size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](int i) const { return data[i]; }
    T& front() const { return data[0]; }
    T& back() const { return data[count - 1]; }
    T* begin() const { return data; }
    T* end() const { return data + count; }

    void push_back(T value) { *PtrArrayAt(this, count) = value; }
    T pop() { return data[--count]; }
    void clear() { count = 0; }

    // The position of the first entry equal to the value, or -1.
    int find(const T& value) const {
        const T* found = std::find(begin(), end(), value);
        return found == end() ? -1 : static_cast<int>(found - data);
    }
    bool contains(const T& value) const { return find(value) >= 0; }
};

template <typename T>
PtrArray<T>* ArenaArrayInit(PtrArray<T>* array, Arena* arena) {
    *array = PtrArray<T>(arena);
    return array;
}

template <typename T>
PtrArray<T>* PtrArrayNew(Arena* arena) {
    return ArenaNew<PtrArray<T>>(arena, arena);
}

// Doubles the capacity until it exceeds the index.
template <typename T>
T* PtrArrayGrow(PtrArray<T>* array, int index) {
    std::int64_t capacity = array->capacity;
    while (capacity <= index) capacity *= 2;
    T* data = ArenaArray<T>(array->arena, static_cast<std::size_t>(capacity));
    std::copy_n(array->data, array->count, data);
    array->data = data;
    array->capacity = static_cast<std::int32_t>(std::min<std::int64_t>(capacity, INT32_MAX));
    array->count = std::max(array->count, index + 1);
    return data + index;
}

// The address of an entry; the count covers it afterwards, and entries skipped over are empty.
template <typename T>
T* PtrArrayAt(PtrArray<T>* array, int index) {
    if (index >= array->capacity) return PtrArrayGrow(array, index);
    for (; array->count <= index; ++array->count) array->data[array->count] = T{};
    return array->data + index;
}

// Opens an empty entry at an index that is at most the count.
template <typename T>
T* PtrArrayInsertAt(PtrArray<T>* array, int index) {
    array->push_back(T{});
    std::rotate(array->begin() + index, array->end() - 1, array->end());
    return array->data + index;
}

template <typename T>
void PtrArrayRemoveAt(PtrArray<T>* array, int index) {
    if (index < 0 || index >= array->count) return;
    std::copy(array->begin() + index + 1, array->end(), array->begin() + index);
    array->data[--array->count] = T{};
}

// Removes the first occurrence.
template <typename T>
bool PtrArrayRemove(PtrArray<T>* array, const typename PtrArray<T>::value_type& value) {
    const int index = array->find(value);
    PtrArrayRemoveAt(array, index);
    return index >= 0;
}

template <typename T>
void PtrArrayRemoveAll(PtrArray<T>* array, typename PtrArray<T>::value_type value) {
    array->count = static_cast<int>(std::remove(array->begin(), array->end(), value) - array->data);
}

// Shell sort; not stable. An entry moves ahead of another while compare(other, entry) > 0.
template <typename T, typename Compare>
void PtrArraySort(PtrArray<T>* array, Compare compare) {
    int gap = 1;
    while (gap < array->count) gap = 3 * gap + 1;
    for (gap /= 3; gap > 0; gap /= 3) {
        for (int i = 0; i + gap < array->count; ++i) {
            const T moving = array->data[i + gap];
            int j = i;
            for (; j >= 0 && static_cast<int>(compare(array->data[j], moving)) > 0; j -= gap) {
                array->data[j + gap] = array->data[j];
            }
            array->data[j + gap] = moving;
        }
    }
}

template <typename T>
bool VectorGetChecked(const PtrArray<T>* array, int index, T* out) {
    if (index < 0 || index >= array->count) return false;
    *out = array->data[index];
    return true;
}

}  // namespace k17::sc
