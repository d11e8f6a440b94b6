// Sets K17_BYPASS, or takes it away, while a context is made.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets K17_BYPASS, or takes it away, for as long as it lives.
class BypassVariable {
public:
    explicit BypassVariable(const char* value) {
        if (const char* old = std::getenv("K17_BYPASS")) saved_ = old;
        if (value) {
            setenv("K17_BYPASS", value, 1);
        } else {
            unsetenv("K17_BYPASS");
        }
    }
    ~BypassVariable() {
        if (saved_) {
            setenv("K17_BYPASS", saved_->c_str(), 1);
        } else {
            unsetenv("K17_BYPASS");
        }
    }

private:
    std::optional<std::string> saved_;
};
