// Payloads that are filled by asking the driver. What it does not answer stays zero.
#pragma once

#include <cassert>
#include <memory>

#include "k17/trace_record.h"

namespace k17::trace::gl {

// A payload of whole words, built without the heap.
class Payload {
public:
    template <typename... Values>
    Payload& add(Values... values) {
        assert(size_ + sizeof...(values) <= kCapacityWords);
        ((words_[size_++] = to_word(values)), ...);
        return *this;
    }

    Payload& add_zeros(size_t count) {
        while (count-- > 0) add(0);
        return *this;
    }

    // Adds the first `count` values that get(arguments..., T*) stores.
    template <typename T, typename Get, typename... Arguments>
    Payload& query(size_t count, Get get, Arguments... arguments) {
        T values[kLongestAnswer] = {};
        get(arguments..., values);
        for (size_t i = 0; i < count; ++i) add(values[i]);
        return *this;
    }

    uint32_t operator[](size_t index) const { return words_[index]; }
    Bytes bytes() const { return {words_.data(), static_cast<uint32_t>(size_ * sizeof(uint32_t))}; }

private:
    static constexpr size_t kLongestAnswer = 32;
    static constexpr size_t kCapacityWords = 96;  // room for any one record that the shims build

    std::array<uint32_t, kCapacityWords> words_;
    size_t size_ = 0;
};

// Zero-filled heap memory. It is empty when the size is 0, too large for a record, or not to be
// had.
class ZeroedBytes {
public:
    ZeroedBytes() = default;
    explicit ZeroedBytes(uint64_t size)
        : block_(size != 0 && size <= INT32_MAX ? y3dToolsDrvCalloc(size) : nullptr),
          size_(block_ ? static_cast<uint32_t>(size) : 0) {}

    explicit operator bool() const { return block_ != nullptr; }
    void* data() const { return block_.get(); }
    uint32_t size() const { return size_; }
    Bytes bytes() const { return {data(), size_}; }

private:
    struct Free {
        void operator()(void* block) const { y3dToolsDrvFree(block); }
    };

    std::unique_ptr<void, Free> block_;
    uint32_t size_ = 0;
};

}  // namespace k17::trace::gl
