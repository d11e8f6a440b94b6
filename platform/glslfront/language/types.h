// The language's types. Every value is a flat run of scalar components: vectors in order,
// matrices column by column, structures field by field, arrays element by element.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace k17::glsl {

// The most components that one value may have.
inline constexpr int kMaxComponents = 16384;
// The most components of a vector, and so the most rows and columns of a matrix.
inline constexpr int kMaxVectorSize = 4;

enum class Basic : uint8_t {
    Void,
    Float,
    Int,
    Bool,
    Struct,
    Sampler2D,
    SamplerCube,
    Sampler3D,
    SamplerYuyv,
    SamplerUyvy,
    SamplerYv12,
    SamplerNv21,
    SamplerYuv422,
};
inline constexpr size_t kBasicCount = static_cast<size_t>(Basic::SamplerYuv422) + 1;

enum class Precision : uint8_t { None, Low, Medium, High };

struct Structure;

struct Type {
    Basic basic = Basic::Void;
    int rows = 1;  // a vector's size
    int columns = 1;
    int array_size = 0;  // 0: not an array
    const Structure* structure = nullptr;

    bool operator==(const Type&) const = default;

    bool is_array() const { return array_size != 0; }
    bool is_sampler() const { return basic >= Basic::Sampler2D; }
    bool is_yuv_sampler() const { return basic >= Basic::SamplerYuyv; }
    // A scalar, vector or matrix.
    bool is_primitive() const {
        return !is_array() && basic >= Basic::Float && basic <= Basic::Bool;
    }
    bool is_numeric() const { return is_primitive() && basic != Basic::Bool; }
    bool is_scalar() const { return is_primitive() && rows == 1; }
    bool is_vector() const { return is_primitive() && rows > 1 && columns == 1; }
    bool is_matrix() const { return is_primitive() && columns > 1; }
    bool contains_array() const;
    bool contains_sampler() const;

    int components() const;
    // What indexing gives: an array's element, a matrix's column or a vector's component.
    Type element() const;
    int element_count() const { return is_array() ? array_size : rows; }
    Type without_array() const { return is_array() ? element() : *this; }

    std::string name() const;
    // The GL enumerant of the type, or of its elements.
    uint32_t gl_type() const;
};

inline constexpr Type kVoid{Basic::Void};
inline constexpr Type kFloat{Basic::Float};
inline constexpr Type kInt{Basic::Int};
inline constexpr Type kBool{Basic::Bool};

constexpr Type vector_of(Basic basic, int size) { return {basic, size}; }
constexpr Type vec(int size) { return vector_of(Basic::Float, size); }
constexpr Type mat(int size) { return {Basic::Float, size, size}; }

struct Field {
    std::string name;
    Type type;
    Precision precision = Precision::None;
    int offset = 0;  // in components
};

struct Structure {
    std::string name;  // may be empty
    std::vector<Field> fields;
    int components = 0;
    int depth = 1;  // of structures within structures
    bool contains_array = false;
    bool contains_sampler = false;

    void add(std::string_view field_name, const Type& type, Precision precision);
    const Field* find(std::string_view field_name) const;
    Type type() const { return {.basic = Basic::Struct, .structure = this}; }
};

struct NamedType {
    std::string_view name;
    Type type;
    uint32_t gl_type;
};

// Every type that has a name of its own in the language.
std::span<const NamedType> named_types();

}  // namespace k17::glsl
