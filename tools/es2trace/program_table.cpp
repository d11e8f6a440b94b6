// The entries of the program table, and which program of a pair is current.
#include "program_table.h"

#include <new>

#include "k17/es2_trace_format.h"

namespace k17::trace::es2 {
namespace {

using Entry = Ygl2ToolsProgramEntry;

constexpr uint32_t kBuckets = 256;

Entry* entry_of(uintptr_t value) { return reinterpret_cast<Entry*>(value); }

template <typename Visit>
void for_each_entry(Y3DToolsTable* entries, Visit visit) {
    const auto callback = [](uint32_t /*key*/, uintptr_t value, void* user) {
        (*static_cast<Visit*>(user))(*entry_of(value));
        return 1;
    };
    y3dToolsTableIterate(entries, callback, &visit);
}

Y3DToolsTable* ygl2ToolsCreateProgramTable() { return y3dToolsTableCreateTable(kBuckets); }

void ygl2ToolsDestroyProgramTable(Y3DToolsTable* entries) {
    const auto destroy = [](uint32_t /*key*/, uintptr_t value, void* /*user*/) {
        delete entry_of(value);
        return 1;
    };
    y3dToolsTableDestroyTable(entries, destroy, nullptr);
}

void revert(const Ygl2ToolsProgramTable& table, Entry& entry) {
    if (!std::exchange(entry.replaced, false)) return;
    table.owner.write(kReplacementEnded, entry.application);
}

}  // namespace

Ygl2ToolsProgramTable::Ygl2ToolsProgramTable(const gl::ShimInstance& instance)
    : owner(instance), entries(ygl2ToolsCreateProgramTable()) {}

Ygl2ToolsProgramTable::~Ygl2ToolsProgramTable() { ygl2ToolsDestroyProgramTable(entries); }

Entry* ygl2ToolsFindObject(Ygl2ToolsProgramTable& table, GLuint program) {
    if (program == 0 || !table.entries) return nullptr;
    Entry* found = entry_of(y3dToolsTableFindEntry(table.entries, program));
    if (found) return found;
    for_each_entry(table.entries, [&](Entry& entry) {
        if (entry.replacement == program) found = &entry;
    });
    if (found) return found;

    std::unique_ptr<Entry> made(new (std::nothrow) Entry{program});
    const auto value = reinterpret_cast<uintptr_t>(made.get());
    return made && y3dToolsTableInsertEntry(table.entries, program, value) ? made.release()
                                                                           : nullptr;
}

void adopt_replacement(Ygl2ToolsProgramTable& table, Entry& entry, GLuint program) {
    if (program != entry.application)
        delete entry_of(y3dToolsTableDeleteEntry(table.entries, program));
    entry.replacement = program;
}

void ygl2ToolsRevertReplacement(Ygl2ToolsProgramTable& table, GLuint program) {
    const std::scoped_lock lock(table.mutex);
    if (program == kEveryProgram)
        for_each_entry(table.entries, [&](Entry& entry) { revert(table, entry); });
    else if (Entry* entry = ygl2ToolsFindObject(table, program))
        revert(table, *entry);

    const Entry* current = ygl2ToolsFindObject(table, ygl2ToolsCurrentProgram());
    if (current && !current->replaced) select_current_program(table, false);
}

GLuint substitute(Ygl2ToolsProgramTable& table, GLuint program) {
    const std::scoped_lock lock(table.mutex);
    const Entry* entry = ygl2ToolsFindObject(table, program);
    return entry && entry->replaced ? entry->replacement : program;
}

void select_current_program(Ygl2ToolsProgramTable& table, bool use_replacements) {
    const std::scoped_lock lock(table.mutex);
    const GLuint current = ygl2ToolsCurrentProgram();
    const Entry* entry = ygl2ToolsFindObject(table, current);
    if (!entry) return;
    const GLuint due =
        use_replacements && entry->replaced ? entry->replacement : entry->application;
    if (due == current || must_stay_current(current)) return;
    const HiddenErrors errors;  // the application may have deleted its program meanwhile
    ygl2DrvAPI_glUseProgram(due);
}

GLint ygl2ToolsMapUniformLocation(const Entry& entry, GLint location) {
    const std::span pairs(static_cast<const LocationPair*>(entry.uniform_map.GetDataPointer()),
                          entry.uniform_map.GetDataSize() / sizeof(LocationPair));
    const auto pair = std::ranges::find(pairs, location, &LocationPair::application);
    return pair == pairs.end() ? kNoLocation : pair->replacement;
}

bool ygl2ToolsProgramLinked(GLuint program) {
    return ygl2DrvAPI_glIsProgram(program) && program_parameter(program, GL_LINK_STATUS) != 0;
}

// A program whose latest link failed cannot be selected again either.
bool must_stay_current(GLuint program) {
    return program != 0 &&
           (program_parameter(program, GL_DELETE_STATUS) != 0 || !ygl2ToolsProgramLinked(program));
}

}  // namespace k17::trace::es2
