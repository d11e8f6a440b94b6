// Sets an environment variable, K17_BYPASS most often, or takes it away, for as long as a scope
// lives, so that a judge can make one object with the shortcuts and one without in one process.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "k17/bypass.h"

namespace k17::test {

// Sets `name` to `value`, or unsets it where `value` is null; the old value comes back at the end.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const char* value) const {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

    const char* name_;
    std::optional<std::string> old_;
};

// The list of shortcuts that an object made in this scope goes without; null for none.
class BypassVariable : public ScopedVariable {
public:
    explicit BypassVariable(const char* value) : ScopedVariable(kBypassVariable, value) {}
};

}  // namespace k17::test
