// How many values each entry reads from its array argument.
#include "shims/traced_call.h"

#include "state_groups.h"

namespace k17::trace::es1 {
namespace {

constexpr size_t kColorValues = 4;
constexpr size_t kMatrixValues = 16;
constexpr size_t kPlaneValues = 4;
constexpr size_t kDrawTexValues = 5;  // x, y, z, width, height

constexpr ValueArray whole(size_t words) { return {words, words}; }
constexpr ValueArray whole_if(bool is_vector, size_t words) {
    return {words, is_vector ? words : 1};
}

}  // namespace

ValueArray value_array_of(Es1Slot slot, GLenum pname) {
    using enum Es1Slot;
    switch (slot) {
    case glFogfv:
    case glFogxv:
        return whole_if(pname == GL_FOG_COLOR, kColorValues);
    case glLightModelfv:
    case glLightModelxv:
        return whole_if(pname == GL_LIGHT_MODEL_AMBIENT, kColorValues);
    case glLightfv:
    case glLightxv:
        if (pname == GL_SPOT_DIRECTION) return {4, 3};
        return whole_if(pname >= GL_AMBIENT && pname <= GL_POSITION, 4);
    case glMaterialfv:
    case glMaterialxv:
        return whole_if(pname != GL_SHININESS, 4);
    case glTexEnvfv:
    case glTexEnviv:
    case glTexEnvxv:
        return whole_if(pname == GL_TEXTURE_ENV_COLOR, kColorValues);
    case glTexParameterfv:
    case glTexParameteriv:
    case glTexParameterxv:
        return whole_if(pname == GL_TEXTURE_CROP_RECT_OES, 4);
    case glPointParameterfv:
    case glPointParameterxv:
        return whole_if(pname == GL_POINT_DISTANCE_ATTENUATION, 3);
    case glLoadMatrixf:
    case glLoadMatrixx:
    case glMultMatrixf:
    case glMultMatrixx:
        return whole(kMatrixValues);
    case glClipPlanef:
    case glClipPlanex:
        return whole(kPlaneValues);
    case glDrawTexfvOES:
    case glDrawTexivOES:
    case glDrawTexsvOES:
    case glDrawTexxvOES:
        return whole(kDrawTexValues);
    default:  // glTexGen*vOES
        return whole(1);
    }
}

void TracedCall::take_snapshot() const {
    if (captures(&YglToolsLoggingSettings::snapshots)) yglToolsLogStateSnapshot(*tools_);
}

}  // namespace k17::trace::es1
