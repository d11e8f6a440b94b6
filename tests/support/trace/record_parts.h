// The parts of recorded trace records that tests compare: ids, sizes, leading words and bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "profiler.h"

namespace k17::test {

using profiler::Record;
using Records = std::vector<Record>;
using Words = std::vector<uint32_t>;
using ByteList = std::vector<uint8_t>;

// The bytes as they stand in memory.
ByteList bytes_at(const void* data, size_t size);

// The first words of a payload, fewer when it is shorter.
Words first_words(const Record& record, size_t count);
// The payload bytes that follow its first words, none when it is shorter.
ByteList bytes_after(const Record& record, size_t skipped_words);

Words ids_of(const Records& records);
// Payload bytes, record by record.
Words sizes_of(const Records& records);
Records with_id(const Records& records, uint32_t id);

}  // namespace k17::test
