// The "primdump.log" debug dump, written while the settings' log.primitives switch is on.
#pragma once

#include "core/context.h"

namespace k17::es2 {

inline bool dump_enabled(const es2_context& ctx) {
    return ctx.settings->flags0.has(PanelFlag0::LogPrimitives);
}

void dump_framebuffer_binding(GLuint name);

// Brackets one draw: the state goes out before it, its pixel count and vertices after it. While
// the dump is off, it only remembers that.
class DrawDump {
public:
    DrawDump(es2_context& ctx, GLsizei count) {
        if (dump_enabled(ctx)) [[unlikely]]
            begin(ctx, count);
    }
    ~DrawDump() {
        if (ctx_) [[unlikely]]
            end();
    }
    DrawDump(const DrawDump&) = delete;
    DrawDump& operator=(const DrawDump&) = delete;

private:
    void begin(es2_context& ctx, GLsizei count);
    void end() const;

    es2_context* ctx_ = nullptr;  // null while the dump is off
    GLsizei count_;               // the rest is set by begin()
    GLuint monitor_;
};

}  // namespace k17::es2
