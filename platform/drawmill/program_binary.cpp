// Program binaries. An image holds the two sources and the attribute locations, and loading it
// compiles and links them again, so that no image can hand the GPU unchecked code.
//
// Layout: a Header, one 32-bit location for each attribute, the vertex source, the fragment source.
// Each source ends in its terminator.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "boundary.h"
#include "glslfront.h"
#include "k17/os_scoped.h"

using namespace k17;
using namespace k17::drawmill;

namespace {

constexpr uint32_t kMagic = 0x5037314B;  // "K17P"
constexpr uint32_t kVersion = 1;
constexpr int kLogSize = 256;

struct Header {
    uint32_t checksum;  // of everything after it
    uint32_t magic;
    uint32_t version;
    uint32_t attribute_count;
    uint32_t vertex_size;
    uint32_t fragment_size;

    uint64_t image_size() const {
        return sizeof(Header) + uint64_t{attribute_count} * sizeof(int32_t) + vertex_size +
               fragment_size;
    }
};
static_assert(sizeof(Header) == 24);

struct Contents {
    std::vector<int32_t> locations;
    std::string_view vertex_source;  // with the terminator
    std::string_view fragment_source;
};

// The 32-bit FNV-1a hash.
uint32_t checksum_of(std::string_view image) {
    constexpr uint32_t kOffsetBasis = 0x811C9DC5;
    constexpr uint32_t kPrime = 0x01000193;
    uint32_t hash = kOffsetBasis;
    for (const char byte : image.substr(sizeof(Header::checksum))) {
        hash = (hash ^ static_cast<uint8_t>(byte)) * kPrime;
    }
    return hash;
}

bool is_terminated_text(std::string_view source) {
    return !source.empty() && source.find('\0') == source.size() - 1;
}

std::optional<Contents> parse(std::string_view image, int32_t max_locations) {
    Header header;
    if (image.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, image.data(), sizeof header);
    if (header.magic != kMagic || header.version != kVersion ||
        header.image_size() != image.size() || header.checksum != checksum_of(image) ||
        int64_t{header.attribute_count} > max_locations) {
        return std::nullopt;
    }
    image.remove_prefix(sizeof header);
    Contents contents{std::vector<int32_t>(header.attribute_count)};
    for (int32_t& location : contents.locations) {
        std::memcpy(&location, image.data(), sizeof location);
        image.remove_prefix(sizeof location);
        if (location < -1 || location >= max_locations) return std::nullopt;
    }
    contents.vertex_source = image.substr(0, header.vertex_size);
    contents.fragment_source = image.substr(header.vertex_size);
    if (!is_terminated_text(contents.vertex_source) ||
        !is_terminated_text(contents.fragment_source)) {
        return std::nullopt;
    }
    return contents;
}

using Shader = std::unique_ptr<glsl_shader_object, decltype(&__free_shader_object)>;
using Linked = std::unique_ptr<glsl_linker_data, decltype(&__free_linker_data)>;

Linked build(const Contents& contents) {
    char log[kLogSize];
    const auto compile = [&](bool is_fragment, std::string_view source) {
        return Shader(
            __compile_shader_source(is_fragment, source.data(), static_cast<int>(source.size()),
                                    log, kLogSize, nullptr),
            __free_shader_object);
    };
    const Shader vertex = compile(false, contents.vertex_source);
    const Shader fragment = compile(true, contents.fragment_source);
    glsl_linker_data* linked = nullptr;
    constexpr int kReserved = 0;
    if (vertex && fragment) {
        __link_shaders(&linked, log, kLogSize, kReserved, kReserved, kReserved, kReserved,
                       vertex.get(), fragment.get(), nullptr);
    }
    return {linked, __free_linker_data};
}

OsArray<char> copy_text(std::string_view text) {
    OsArray<char> copy = os_make_array<char>(text.size());
    if (!copy) throw std::bad_alloc();
    text.copy(copy.get(), text.size());
    return copy;
}

}  // namespace

int32_t dw_gpuprogram_binary_build(const glsl_linker_data* linked, const int32_t* locations,
                                   const char* vertex_source, const char* fragment_source,
                                   int32_t* size, void** image) {
    if (!linked || !vertex_source || !fragment_source) return DW_ERROR_INVALID;
    Header header{.magic = kMagic,
                  .version = kVersion,
                  .attribute_count = static_cast<uint32_t>(linked->attributes.size()),
                  .vertex_size = static_cast<uint32_t>(std::strlen(vertex_source) + 1),
                  .fragment_size = static_cast<uint32_t>(std::strlen(fragment_source) + 1)};
    if (header.image_size() > INT32_MAX) return DW_ERROR_OUT_OF_MEMORY;
    const auto total = static_cast<std::size_t>(header.image_size());
    char* bytes = new (std::nothrow) char[total];
    if (!bytes) return DW_ERROR_OUT_OF_MEMORY;

    char* end = bytes;
    const auto append = [&end](const void* data, std::size_t count) {
        end = std::copy_n(static_cast<const char*>(data), count, end);
    };
    append(&header, sizeof header);
    append(locations, header.attribute_count * sizeof(int32_t));
    append(vertex_source, header.vertex_size);
    append(fragment_source, header.fragment_size);
    header.checksum = checksum_of({bytes, total});
    std::memcpy(bytes, &header, sizeof header);
    *size = static_cast<int32_t>(total);
    *image = bytes;
    return DW_OK;
}

int32_t dw_gpuprogram_binary_load(int32_t size, const void* image, glsl_linker_data** linked,
                                  int32_t max_locations, int32_t* locations, char** vertex_source,
                                  char** fragment_source) {
    *linked = nullptr;
    *vertex_source = *fragment_source = nullptr;
    if (!image || size < 0) return DW_BINARY_REJECTED;
    return guarded(DW_BINARY_OUT_OF_MEMORY, [&] {
        const auto contents =
            parse({static_cast<const char*>(image), static_cast<std::size_t>(size)}, max_locations);
        if (!contents) return DW_BINARY_REJECTED;
        Linked program = build(*contents);
        if (!program || program->attributes.size() != contents->locations.size())
            return DW_BINARY_REJECTED;
        OsArray<char> vertex = copy_text(contents->vertex_source);
        OsArray<char> fragment = copy_text(contents->fragment_source);

        std::fill(std::ranges::copy(contents->locations, locations).out, locations + max_locations,
                  -1);
        *linked = program.release();
        *vertex_source = vertex.release();
        *fragment_source = fragment.release();
        return DW_BINARY_OK;
    });
}

void dw_gpuprogram_binary_free(void* image) { delete[] static_cast<char*>(image); }
