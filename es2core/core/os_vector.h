// A growable array of plain values on the driver's heap. Growth reports failure and never throws.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "k17/os_scoped.h"

namespace k17::es2 {

// The heap refuses anything larger. Sizes are worked out in 64 bits and compared with this.
inline constexpr uint64_t kMaxAllocation = INT32_MAX;

template <class T>
class OsVector {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    OsVector() = default;
    OsVector(const OsVector&) = delete;
    OsVector& operator=(const OsVector&) = delete;
    ~OsVector() { reset(); }

    T* data() const { return data_; }
    T* begin() const { return data_; }
    T* end() const { return data_ + size_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t index) const { return data_[index]; }

    [[nodiscard]] bool reserve(uint64_t count) {
        if (count <= capacity_) return true;
        if (count > kMaxAllocation / sizeof(T)) return false;
        const size_t bytes = static_cast<size_t>(count) * sizeof(T);
        void* grown = data_ ? os_realloc(data_, bytes) : os_malloc(bytes);
        if (!grown) return false;
        data_ = static_cast<T*>(grown);
        capacity_ = static_cast<size_t>(count);
        return true;
    }

    // New elements are left for the caller to fill.
    [[nodiscard]] bool resize(uint64_t count) {
        if (!reserve(count)) return false;
        size_ = static_cast<size_t>(count);
        return true;
    }

    [[nodiscard]] bool assign(uint64_t count, const T& value) {
        if (!resize(count)) return false;
        std::fill(begin(), end(), value);
        return true;
    }

    [[nodiscard]] bool assign(std::span<const T> values) {
        if (!resize(values.size())) return false;
        std::copy(values.begin(), values.end(), begin());
        return true;
    }

    [[nodiscard]] bool insert(const T* position, T value) {
        const ptrdiff_t index = position - data_;
        if (size_ == capacity_ && !reserve(uint64_t{size_} * 2 + 4)) return false;
        std::copy_backward(begin() + index, end(), end() + 1);
        data_[index] = value;
        ++size_;
        return true;
    }

    [[nodiscard]] bool push_back(T value) { return insert(end(), value); }

    void erase(T* position) {
        std::copy(position + 1, end(), position);
        --size_;
    }

    // Empties the array and gives its memory back.
    void reset() {
        if (data_) os_free(std::exchange(data_, nullptr));
        size_ = capacity_ = 0;
    }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace k17::es2
