// The untraced entries of the ES 1.1 driver, through which all of this library's GL calls go.
#pragma once

#include "glshim/driver_queries.h"
#include "k17/es1_api.h"

namespace k17::trace::es1 {

// Records and overrides have room for this many units, however many the driver has.
inline constexpr uint32_t kTextureUnits = 8;

struct DriverTable {
#define ES1_ENTRY(result, name, parameters, arguments) result(*name) parameters;
#include "k17/es1_entries.inc"

    void (*select_target)(int target);
    GLenum (*exchange_error)(GLenum error);
    gl::DriverQueries queries;
};

// Loads are counted. `which` is 1 for es1core; any other value stands for es1compat.
bool yglToolsLoadDriver(uint32_t which);
void yglToolsUnloadDriver();
void yglToolsSelectDriverTarget(int target);

// While no driver is loaded, every entry does nothing and answers 0.
const DriverTable& driver();
inline const gl::DriverQueries& queries() { return driver().queries; }

// The hub calls at every frame boundary, also on threads that draw with another API.
inline bool has_current_context() { return driver().glGetString(GL_VENDOR) != nullptr; }

// How many of kTextureUnits the driver has.
uint32_t texture_units();

// Sets the application's pending error aside for a scope, and drops those raised within it.
class HiddenErrors {
public:
    HiddenErrors() : pending_(driver().exchange_error(GL_NO_ERROR)) {}
    ~HiddenErrors() { driver().exchange_error(pending_); }
    HiddenErrors(const HiddenErrors&) = delete;
    HiddenErrors& operator=(const HiddenErrors&) = delete;

    // Whether the driver has refused a call since the scope began, or since the last time asked.
    bool take_refusal() const { return driver().exchange_error(GL_NO_ERROR) != GL_NO_ERROR; }

private:
    GLenum pending_;
};

// Selects a texture unit for a scope, and then the one that was selected before.
class ScopedUnit {
public:
    static ScopedUnit active(uint32_t unit) {
        return {driver().glActiveTexture, GL_ACTIVE_TEXTURE, unit};
    }
    static ScopedUnit client_active(uint32_t unit) {
        return {driver().glClientActiveTexture, GL_CLIENT_ACTIVE_TEXTURE, unit};
    }
    ~ScopedUnit() { select_(previous_); }
    ScopedUnit(const ScopedUnit&) = delete;
    ScopedUnit& operator=(const ScopedUnit&) = delete;

private:
    ScopedUnit(void (*select)(GLenum), GLenum selection, uint32_t unit)
        : select_(select), previous_(queries().integer(selection)) {
        select_(GL_TEXTURE0 + unit);
    }

    void (*select_)(GLenum texture);
    GLenum previous_;
};

}  // namespace k17::trace::es1
