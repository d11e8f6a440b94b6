// How the tools libraries write records and read commands.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "k17/tracehub.h"

namespace k17::trace {

// A value as one word of a record: a float keeps its bits, an address its low half.
template <typename T>
uint32_t to_word(T value) {
    static_assert(!std::is_same_v<T, double>);
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(value);
    else if constexpr (std::is_pointer_v<T>)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    else
        return static_cast<uint32_t>(value);
}

// The bytes of a wire struct or of a fixed array.
template <typename T>
Bytes bytes_of(const T& object) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
    return {&object, sizeof(T)};
}

// The bytes of the elements of a vector or a span.
template <typename Range>
Bytes elements_of(const Range& range) {
    return {std::data(range), static_cast<uint32_t>(std::size(range) * sizeof(*std::data(range)))};
}

namespace detail {

inline Bytes encode(Bytes bytes) { return bytes; }
template <typename T>
uint32_t encode(T value) {
    return to_word(value);
}

inline Bytes piece(Bytes bytes) { return bytes; }
inline Bytes piece(const uint32_t& word) { return bytes_of(word); }

template <typename... Encoded>
void write_encoded(uint32_t id, uint32_t instance, const Encoded&... fields) {
    const std::array<Bytes, sizeof...(Encoded)> pieces = {piece(fields)...};
    y3dToolsLogRecord(id, instance, pieces.data(), pieces.size());
}

}  // namespace detail

// Writes one record. Each field is either Bytes or a value that becomes one word.
template <typename... Fields>
void write_record(uint32_t id, uint32_t instance, Fields... fields) {
    detail::write_encoded(id, instance, detail::encode(fields)...);
}

inline void flush_log() { y3dToolsLogFlushLogBuffer(0, 1); }

// A text as registration records carry it: padded with zeros to whole words, and so without a
// terminator when it fills its last word. Write both pieces, in this order.
struct PaddedText {
    explicit PaddedText(const char* source)
        : text{source, source ? static_cast<uint32_t>(std::strlen(source)) : 0},
          padding{"\0\0\0", (4 - text.size % 4) % 4} {}

    Bytes text;
    Bytes padding;
};

// One record of a message from the PC. The payload may lie at any alignment.
struct Command : Y3DToolsRecordHeader {
    uint32_t word(size_t index) const {
        uint32_t value;
        std::memcpy(&value, payload + index * sizeof value, sizeof value);
        return value;
    }

    const uint8_t* payload;
};

// Calls accept(Command) for each whole record of a message, until it returns false.
template <typename Accept>
void for_each_command(const void* message, uint32_t length, Accept accept) {
    const auto* next = static_cast<const uint8_t*>(message);
    while (next && length >= sizeof(Y3DToolsRecordHeader)) {
        Y3DToolsRecordHeader header;
        std::memcpy(&header, next, sizeof header);
        next += sizeof header;
        length -= sizeof header;
        if (header.payload_bytes > length || !accept(Command{header, next})) return;
        next += header.payload_bytes;
        length -= header.payload_bytes;
    }
}

// A command whose first word sets a flag.
template <typename Settings>
struct Switch {
    uint32_t command;
    Live<bool> Settings::*field;
};

// Answers whether the command is one of the switches. Its length has been checked.
template <typename Settings, size_t kCount>
bool set_switch(const Switch<Settings> (&switches)[kCount], const Command& command,
                Settings& pending) {
    const auto* found = std::ranges::find(switches, command.id, &Switch<Settings>::command);
    if (found == std::end(switches)) return false;
    pending.*found->field = command.word(0) != 0;
    return true;
}

}  // namespace k17::trace
