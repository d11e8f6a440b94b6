// Picks recorded trace records apart for comparison.
#include "record_parts.h"

#include <algorithm>

namespace k17::test {

ByteList bytes_at(const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    return {first, first + size};
}

Words first_words(const Record& record, size_t count) {
    Words words = record.words();
    words.resize(std::min(count, words.size()));
    return words;
}

ByteList bytes_after(const Record& record, size_t skipped_words) {
    const size_t skipped = std::min(4 * skipped_words, record.payload.size());
    return {record.payload.begin() + skipped, record.payload.end()};
}

Words ids_of(const Records& records) {
    Words ids;
    for (const Record& record : records) ids.push_back(record.id);
    return ids;
}

Words sizes_of(const Records& records) {
    Words sizes;
    for (const Record& record : records) sizes.push_back(record.payload.size());
    return sizes;
}

Records with_id(const Records& records, uint32_t id) {
    Records found;
    for (const Record& record : records)
        if (record.id == id) found.push_back(record);
    return found;
}

}  // namespace k17::test
