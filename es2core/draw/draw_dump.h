// The "primdump.log" debug dump, written while the settings' log.primitives switch is on.
#pragma once

#include "core/context.h"

namespace k17::es2 {

inline bool dump_enabled(const es2_context& ctx) {
    return ctx.settings->flags0.has(PanelFlag0::LogPrimitives);
}

void dump_framebuffer_binding(GLuint name);

// Brackets one draw: the state goes out before it, its pixel count and vertices after it.
class DrawDump {
public:
    DrawDump(es2_context& ctx, GLsizei count) : ctx_(ctx), count_(count), on_(dump_enabled(ctx)) {
        if (on_) begin();
    }
    ~DrawDump() {
        if (on_) end();
    }
    DrawDump(const DrawDump&) = delete;
    DrawDump& operator=(const DrawDump&) = delete;

private:
    void begin();
    void end() const;

    es2_context& ctx_;
    GLsizei count_;
    bool on_;
    GLuint monitor_ = 0;
};

}  // namespace k17::es2
