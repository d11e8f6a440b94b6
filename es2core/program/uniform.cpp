// Uniforms. Values live in the program's register caches, all as floats; samplers in its table of
// texture units. Locations count the linker's uniform locations first and its samplers after them.
#include <type_traits>

#include "program/link.h"
#include "program/upload.h"

namespace k17::es2 {
namespace {

enum class Scalar { Float, Int, Bool };

// A value takes one register per column.
struct UniformType {
    GLenum gl;
    Scalar scalar;
    int32_t rows;
    int32_t columns;
};

constexpr UniformType kUniformTypes[] = {
    {GL_FLOAT_VEC4, Scalar::Float, 4, 1}, {GL_FLOAT_VEC3, Scalar::Float, 3, 1},
    {GL_FLOAT_VEC2, Scalar::Float, 2, 1}, {GL_FLOAT, Scalar::Float, 1, 1},
    {GL_FLOAT_MAT4, Scalar::Float, 4, 4}, {GL_FLOAT_MAT3, Scalar::Float, 3, 3},
    {GL_FLOAT_MAT2, Scalar::Float, 2, 2}, {GL_INT, Scalar::Int, 1, 1},
    {GL_INT_VEC2, Scalar::Int, 2, 1},     {GL_INT_VEC3, Scalar::Int, 3, 1},
    {GL_INT_VEC4, Scalar::Int, 4, 1},     {GL_BOOL, Scalar::Bool, 1, 1},
    {GL_BOOL_VEC2, Scalar::Bool, 2, 1},   {GL_BOOL_VEC3, Scalar::Bool, 3, 1},
    {GL_BOOL_VEC4, Scalar::Bool, 4, 1},
};

constexpr dw_stage kStages[] = {DW_STAGE_VERTEX, DW_STAGE_FRAGMENT};

const UniformType& type_of(const glsl_uniform_location& entry) {
    return *find_row(kUniformTypes, &UniformType::gl, entry.type);
}

const glsl_constant_place& place_in(const glsl_uniform_location& entry, dw_stage stage) {
    return stage == DW_STAGE_VERTEX ? entry.vertex : entry.fragment;
}

int32_t register_extent(const glsl_linker_data& linked, dw_stage stage) {
    const glsl_depth_range_place& depth_range =
        stage == DW_STAGE_VERTEX ? linked.vertex_depth_range : linked.fragment_depth_range;
    int32_t extent = linked.has_depth_range ? depth_range.reg + 1 : 0;
    for (const glsl_uniform_location& entry : linked.locations) {
        const int32_t first = place_in(entry, stage).reg;
        const int32_t elements = entry.first_of_array ? entry.array_size : 1;
        if (first >= 0) extent = std::max(extent, first + elements * type_of(entry).columns);
    }
    return extent;
}

int32_t longest_name(const glsl_linker_data& linked) {
    size_t longest = 0;
    for (const glsl_uniform_location& entry : linked.locations)
        if (entry.array_index == 0) longest = std::max(longest, entry.name.size());
    for (const glsl_sampler& sampler : linked.samplers)
        longest = std::max(longest, sampler.name.size());
    return static_cast<int32_t>(longest);
}

// The elements from this one to the end of its array, at most `count`.
template <class Entry>
int32_t elements_to_write(const Entry& entry, GLsizei count) {
    return std::min(count, entry.is_array ? entry.array_size - entry.array_index : 1);
}

void set_samplers(es2_context& ctx, es2_program& program, size_t first, GLsizei count,
                  const GLint* values) {
    const std::span units(values, elements_to_write(program.linked->samplers[first], count));
    for (const GLint unit : units)
        if (unit < 0 || unit >= ctx.limits.texture_units()) return es2_set_error(GL_INVALID_VALUE);

    const ProgramClaim claim(ctx, program);
    for (size_t i = 0; i < units.size(); ++i) {
        if (std::exchange(program.sampler_units[first + i], units[i]) == units[i]) continue;
        program.sampler_mask |= 1u << (first + i);
        program.dirty.set(Dirty::Samplers);
    }
}

template <class T>
void set_registers(es2_context& ctx, es2_program& program, const glsl_uniform_location& entry,
                   const UniformType& type, int32_t elements, const T* values) {
    const ProgramClaim claim(ctx, program);
    const int32_t registers = elements * type.columns;
    for (const dw_stage stage : kStages) {
        const glsl_constant_place& place = place_in(entry, stage);
        if (place.reg < 0) continue;
        const int32_t first = float_index(place);
        float* cache = &program.constants[stage][first];
        for (int32_t r = 0; r < registers; ++r)
            for (int32_t row = 0; row < type.rows; ++row)
                cache[r * kRegisterFloats + row] = static_cast<float>(values[r * type.rows + row]);
        // While the whole cache is due, the next draw sends it in one call.
        if (!program.dirty.has(Dirty::Constants))
            dw_gpuprogram_loadconstants(ctx.backend, kDriverConstantBank, stage, first,
                                        type.columns > 1 ? kRegisterFloats : type.rows, registers,
                                        cache);
    }
}

// The body of every glUniform* entry: `count` values of `rows` x `columns` numbers each.
template <class T>
void set_uniform(GLint location, GLsizei count, const T* values, int32_t rows,
                 int32_t columns = 1) {
    es2_context* ctx = entry_context();
    if (!ctx || location < 0) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (!ctx->program || !ctx->program->is_linked()) return es2_set_error(GL_INVALID_OPERATION);
    if (count < 0 || (count > 0 && !values)) return es2_set_error(GL_INVALID_VALUE);
    es2_program& program = *ctx->program;
    const glsl_linker_data& linked = *program.linked;

    if (location >= std::ssize(linked.locations)) {
        if constexpr (std::is_integral_v<T>) {
            const size_t sampler = location - linked.locations.size();
            if (rows == 1 && sampler < linked.samplers.size())
                return set_samplers(*ctx, program, sampler, count, values);
        }
        return es2_set_error(GL_INVALID_OPERATION);
    }

    const glsl_uniform_location& entry = linked.locations[location];
    const UniformType& type = type_of(entry);
    const Scalar given = std::is_integral_v<T> ? Scalar::Int : Scalar::Float;
    if (type.rows != rows || type.columns != columns ||
        (type.scalar != given && type.scalar != Scalar::Bool) || (count > 1 && !entry.is_array))
        return es2_set_error(GL_INVALID_OPERATION);
    if (count > 0)
        set_registers(*ctx, program, entry, type, elements_to_write(entry, count), values);
}

template <class T>
void set_vector(GLint location, std::initializer_list<T> components) {
    set_uniform(location, 1, components.begin(), static_cast<int32_t>(components.size()));
}

void set_matrices(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values,
                  int32_t order) {
    if (!transpose) return set_uniform(location, count, values, order, order);
    if (entry_context() && location >= 0) es2_set_error(GL_INVALID_VALUE);
}

template <class T>
void get_uniform(GLuint program_name, GLint location, T* params) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const es2_program* program = find_linked_program(*ctx, program_name);
    if (!program) return;
    const glsl_linker_data& linked = *program->linked;
    const ptrdiff_t sampler = location - std::ssize(linked.locations);
    if (location < 0 || sampler >= std::ssize(linked.samplers))
        return es2_set_error(GL_INVALID_OPERATION);
    if (!params) return;
    if (sampler >= 0) return store(params, program->sampler_units[sampler]);

    const glsl_uniform_location& entry = linked.locations[location];
    const UniformType& type = type_of(entry);
    const dw_stage stage = entry.vertex.reg >= 0 ? DW_STAGE_VERTEX : DW_STAGE_FRAGMENT;
    const float* cache = &program->constants[stage][float_index(place_in(entry, stage))];
    for (int32_t column = 0; column < type.columns; ++column)
        for (int32_t row = 0; row < type.rows; ++row)
            *params++ = convert_float<T>(cache[column * kRegisterFloats + row]);
}

template <class Entry>
std::optional<size_t> position_of(const std::vector<Entry>& entries, std::string_view name) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name || entries[i].second_name == name) return i;
    return std::nullopt;
}

}  // namespace

bool build_uniform_tables(es2_program& program, const glsl_linker_data& linked) {
    program.longest_uniform_name = longest_name(linked);
    for (const dw_stage stage : kStages)
        if (!program.constants[stage].assign(register_extent(linked, stage) * kRegisterFloats,
                                             0.0f))
            return fail(GL_OUT_OF_MEMORY);
    return program.sampler_units.assign(linked.samplers.size(), 0) || fail(GL_OUT_OF_MEMORY);
}

K17_API GLint ygl2DrvAPI_glGetUniformLocation(GLuint program_name, const GLchar* name) {
    const es2_context* ctx = current_context();
    if (!ctx) return kNoLocation;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return 1;
    const es2_program* program = find_linked_program(*ctx, program_name);
    if (!program || !name || !*name) return kNoLocation;
    const glsl_linker_data& linked = *program->linked;
    if (const auto uniform = position_of(linked.locations, name))
        return static_cast<GLint>(*uniform);
    if (const auto sampler = position_of(linked.samplers, name))
        return static_cast<GLint>(linked.locations.size() + *sampler);
    return kNoLocation;
}

// Every element of a sampler array is listed by itself.
K17_API void ygl2DrvAPI_glGetActiveUniform(GLuint program_name, GLuint index, GLsizei bufSize,
                                           GLsizei* length, GLint* size, GLenum* type,
                                           GLchar* name) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return store(length, 0);
    const es2_program* program = find_program(*ctx, program_name);
    if (!program) return;
    const glsl_linker_data* linked = program->linked.get();
    if (bufSize < 0 || !linked || index >= linked->active_uniforms.size() + linked->samplers.size())
        return es2_set_error(GL_INVALID_VALUE);

    const auto describe = [&](const auto& entry, int32_t elements) {
        store(length, copy_text(entry.name, bufSize, name));
        store(size, elements);
        store(type, entry.type);
    };
    if (index >= linked->active_uniforms.size())
        return describe(linked->samplers[index - linked->active_uniforms.size()], 1);
    const glsl_active_uniform& uniform = linked->active_uniforms[index];
    describe(uniform, uniform.is_array ? uniform.array_size : 1);
}

K17_API void ygl2DrvAPI_glGetUniformfv(GLuint program, GLint location, GLfloat* params) {
    get_uniform(program, location, params);
}

K17_API void ygl2DrvAPI_glGetUniformiv(GLuint program, GLint location, GLint* params) {
    get_uniform(program, location, params);
}

K17_API void ygl2DrvAPI_glUniform1f(GLint location, GLfloat x) { set_vector(location, {x}); }

K17_API void ygl2DrvAPI_glUniform2f(GLint location, GLfloat x, GLfloat y) {
    set_vector(location, {x, y});
}

K17_API void ygl2DrvAPI_glUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) {
    set_vector(location, {x, y, z});
}

K17_API void ygl2DrvAPI_glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    set_vector(location, {x, y, z, w});
}

K17_API void ygl2DrvAPI_glUniform1fv(GLint location, GLsizei count, const GLfloat* v) {
    set_uniform(location, count, v, 1);
}

K17_API void ygl2DrvAPI_glUniform2fv(GLint location, GLsizei count, const GLfloat* v) {
    set_uniform(location, count, v, 2);
}

K17_API void ygl2DrvAPI_glUniform3fv(GLint location, GLsizei count, const GLfloat* v) {
    set_uniform(location, count, v, 3);
}

K17_API void ygl2DrvAPI_glUniform4fv(GLint location, GLsizei count, const GLfloat* v) {
    set_uniform(location, count, v, 4);
}

K17_API void ygl2DrvAPI_glUniform1i(GLint location, GLint x) { set_vector(location, {x}); }

K17_API void ygl2DrvAPI_glUniform2i(GLint location, GLint x, GLint y) {
    set_vector(location, {x, y});
}

K17_API void ygl2DrvAPI_glUniform3i(GLint location, GLint x, GLint y, GLint z) {
    set_vector(location, {x, y, z});
}

K17_API void ygl2DrvAPI_glUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) {
    set_vector(location, {x, y, z, w});
}

K17_API void ygl2DrvAPI_glUniform1iv(GLint location, GLsizei count, const GLint* v) {
    set_uniform(location, count, v, 1);
}

K17_API void ygl2DrvAPI_glUniform2iv(GLint location, GLsizei count, const GLint* v) {
    set_uniform(location, count, v, 2);
}

K17_API void ygl2DrvAPI_glUniform3iv(GLint location, GLsizei count, const GLint* v) {
    set_uniform(location, count, v, 3);
}

K17_API void ygl2DrvAPI_glUniform4iv(GLint location, GLsizei count, const GLint* v) {
    set_uniform(location, count, v, 4);
}

K17_API void ygl2DrvAPI_glUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose,
                                           const GLfloat* value) {
    set_matrices(location, count, transpose, value, 2);
}

K17_API void ygl2DrvAPI_glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                                           const GLfloat* value) {
    set_matrices(location, count, transpose, value, 3);
}

K17_API void ygl2DrvAPI_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                           const GLfloat* value) {
    set_matrices(location, count, transpose, value, 4);
}

}  // namespace k17::es2
