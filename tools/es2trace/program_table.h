// Links each of the application's programs to the replacement that the profiler has sent for it.
#pragma once

#include "driver.h"
#include "glshim/instance.h"

namespace k17::trace::es2 {

struct LocationPair {
    GLint application;
    GLint replacement;
};

// An entry outlives its program. Linking a new program of the same name ends the replacement.
struct Ygl2ToolsProgramEntry {
    GLuint application;
    bool replaced = false;
    GLuint replacement = 0;      // stays for the next command when it is no longer in force
    Y3DToolsBuffer uniform_map;  // a LocationPair for each element of each uniform
};

struct Ygl2ToolsProgramTable {
    explicit Ygl2ToolsProgramTable(const gl::ShimInstance& instance);
    ~Ygl2ToolsProgramTable();  // the replacements stay in the driver

    const gl::ShimInstance& owner;
    Y3DToolsBuffer queue;          // whole command records, under the global tools lock
    Y3DToolsTable* const entries;  // by the application's program
    std::recursive_mutex mutex;    // held while an entry is in use
};

inline Y3DToolsBuffer& ygl2ToolsReplacementQueue(Ygl2ToolsProgramTable& table) {
    return table.queue;
}

// The entry of a program or of a replacement, made now if need be. Null for 0 or without memory.
Ygl2ToolsProgramEntry* ygl2ToolsFindObject(Ygl2ToolsProgramTable& table, GLuint program);

// Makes `program` the entry's replacement, dropping the entry that a deleted program of that name
// has left behind.
void adopt_replacement(Ygl2ToolsProgramTable& table, Ygl2ToolsProgramEntry& entry, GLuint program);

// Ends a replacement that is in force, and tells the PC so.
inline constexpr GLuint kEveryProgram = 0;
void ygl2ToolsRevertReplacement(Ygl2ToolsProgramTable& table, GLuint program);

// What glUseProgram is to select in place of `program`.
GLuint substitute(Ygl2ToolsProgramTable& table, GLuint program);

// Changes over to the current program's replacement, or back from it, as is due.
void select_current_program(Ygl2ToolsProgramTable& table, bool use_replacements);

GLint ygl2ToolsMapUniformLocation(const Ygl2ToolsProgramEntry& entry, GLint location);

bool ygl2ToolsProgramLinked(GLuint program);

// A program that the application has deleted lives only while it is current, so the tools must not
// select another one even for a moment.
bool must_stay_current(GLuint program);

}  // namespace k17::trace::es2
