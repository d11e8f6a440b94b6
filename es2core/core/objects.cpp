// The bodies of glGen*, glDelete*, glIs* and the object-listing entries.
#include "core/objects.h"

namespace k17::es2 {

// Unlike the standard, generation and deletion refuse a count of 0.
void generate_names(TableOfGroup table, GLsizei n, GLuint* names) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (n < 1 || !names) return es2_set_error(GL_INVALID_VALUE);
    if (!es2_name_table_gen(ctx->shared->*table, {names, static_cast<size_t>(n)}))
        es2_set_error(GL_OUT_OF_MEMORY);
}

void delete_names(TableOfGroup table, GLsizei n, const GLuint* names, DestroyObject destroy) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (n < 1 || !names) return es2_set_error(GL_INVALID_VALUE);
    es2_name_table_delete(ctx->shared->*table, {names, static_cast<size_t>(n)}, destroy, *ctx);
}

GLboolean is_object(TableOfGroup table, GLuint name, ObjectFilter filter) {
    const es2_context* ctx = current_context();
    if (!ctx) return GL_FALSE;
    if (ctx->infinitely_fast()) return GL_TRUE;
    const TableLock lock(ctx->shared->*table);
    const es2_object_header* object = es2_name_table_find(ctx->shared->*table, name);
    return object && (!filter || filter(*object));
}

void list_names(TableOfGroup table, GLuint* names, GLint maximum, GLint* count,
                ObjectFilter filter) {
    if (const es2_context* ctx = entry_context())
        es2_name_table_list(ctx->shared->*table, names, maximum, count, filter);
}

GLuint insert_with_new_name(es2_name_table& table, es2_object_header& object) {
    GLuint name = 0;
    if (!es2_name_table_gen(table, {&name, 1})) return 0;
    es2_name_table_insert(table, object, name, 1);
    return name;
}

}  // namespace k17::es2
