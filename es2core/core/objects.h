// The generate, delete, test, list and bind operations that several kinds of object have alike.
// All but bind_object are whole entries, prologue included.
#pragma once

#include "core/context.h"

namespace k17::es2 {

void generate_names(TableOfGroup table, GLsizei n, GLuint* names);
void delete_names(TableOfGroup table, GLsizei n, const GLuint* names, DestroyObject destroy);
GLboolean is_object(TableOfGroup table, GLuint name, ObjectFilter filter = nullptr);
void list_names(TableOfGroup table, GLuint* names, GLint maximum, GLint* count,
                ObjectFilter filter = nullptr);

// Gives a new object a fresh name and the table's reference. Returns 0 when there is no memory.
GLuint insert_with_new_name(es2_name_table& table, es2_object_header& object);

// Moves a binding from `previous` to the object under `name`, which `create` makes at its first
// binding. Returns `fallback` for name 0, and also when there is no memory.
template <class Object, class Create>
Object& bind_object(es2_context& ctx, es2_name_table& table, GLuint name, Object& previous,
                    Object& fallback, DestroyObject destroy, Create create) {
    constexpr int32_t kTableAndBinding = 2;

    // Held throughout, so that two contexts that bind one new name get one object.
    const TableLock lock(table);
    if (es2_object_header* found = es2_name_table_bind(table, name, &previous, destroy, ctx))
        return static_cast<Object&>(*found);
    if (name == 0) return fallback;
    Object* created = create();
    if (!created) {
        es2_set_error(GL_OUT_OF_MEMORY);
        return fallback;
    }
    es2_name_table_insert(table, *created, name, kTableAndBinding);
    return *created;
}

}  // namespace k17::es2
