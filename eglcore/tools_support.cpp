// What egltrace needs in order to go unnoticed by the application.
#include "call.h"

using namespace k17::egl;

EGLint yeglToolsExchangeError(EGLint error) {
    const Call call(Call::Passive);
    return call ? std::exchange(call.thread().error, error) : EGL_SUCCESS;
}

int yeglToolsHoldsDestroyedSurface() {
    const Call call(Call::Passive);
    if (!call) return false;
    const Binding& binding = call.thread().bound_api_binding();
    const GlobalLock lock;
    return (binding.draw && binding.draw->header.dead) ||
           (binding.read && binding.read->header.dead);
}
