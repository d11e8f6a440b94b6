// es1core's shortcuts, each of which a test can turn off so that the same draw takes the general
// path that the shortcut stands for: every derived value made again, every program looked up
// again, everything sent to es2core again. A context reads the switches once, when it is made.
// The cache of programs itself stays: a context made afresh, with an empty cache, judges it.
#pragma once

#include "k17/bypass.h"

namespace k17::es1 {

// One flag per shortcut, all false in the product. Each is tested where its shortcut is chosen.
struct Bypass {
    // A draw whose program was fed at the clock's present time sends no uniform at all.
    static constexpr const char* kFedProgram = "es1.fed_program";
    bool fed_program = false;
    // A program is fed only the groups of values stamped after its last feed; samplers once.
    static constexpr const char* kFeedStamps = "es1.feed_stamps";
    bool feed_stamps = false;
    // es2core's fog colour is sent only when it changed since the context last sent it.
    static constexpr const char* kFogColorSent = "es1.fog_color_sent";
    bool fog_color_sent = false;
    // The arrays are not connected again while neither they nor the current values changed.
    static constexpr const char* kArraysStand = "es1.arrays_stand";
    bool arrays_stand = false;
    // Each attribute call is made only where it changes what es2core holds.
    static constexpr const char* kSentAttributes = "es1.sent_attributes";
    bool sent_attributes = false;
    // The application's GL_ARRAY_BUFFER is bound again only where a pointer bound another.
    static constexpr const char* kArrayBinding = "es1.array_binding";
    bool array_binding = false;
    // The modelview-projection product, its kind and the normal matrix stand while their inputs do.
    static constexpr const char* kDerivedMatrices = "es1.derived_matrices";
    bool derived_matrices = false;
    // Only the palette matrices stamped after the last palette draw get new normal matrices and
    // upload copies. Off, the normal matrix that a singular palette matrix kept is rescaled again
    // at each draw, not only at the matrix's change.
    static constexpr const char* kPaletteChanges = "es1.palette_changes";
    bool palette_changes = false;
    // Each texture unit's words and the alpha-test code are made again only where tex_dirty holds
    // a stamp newer than their making.
    static constexpr const char* kTexDirty = "es1.tex_dirty";
    bool tex_dirty = false;
    // While no unit's stamp is newer than the last draw's making, the units' words stand.
    static constexpr const char* kSettledUnits = "es1.settled_units";
    bool settled_units = false;
    // Light types, zero-product masks and products are made again only for lights whose stamps
    // are newer than their making.
    static constexpr const char* kLightMarks = "es1.light_marks";
    bool light_marks = false;
    // The scene colour is made again only when its inputs carry a newer stamp.
    static constexpr const char* kSceneColorMark = "es1.scene_color_mark";
    bool scene_color_mark = false;
    // A draw with the state from which the current program was chosen keeps it without a key.
    static constexpr const char* kSelectedFrom = "es1.selected_from";
    bool selected_from = false;
    // A normalised key equal to the current program's keeps that program.
    static constexpr const char* kCurrentProgram = "es1.current_program";
    bool current_program = false;

    // A fast path of the generated programs: where every light's specular product is zero the
    // program leaves out the specular term, and where the diffuse product is too it computes no
    // back colour.
    static constexpr const char* kZeroLightTerms = "es1.zero_light_terms";
    bool zero_light_terms = false;
    // A texture matrix with no more than a scale is sent as its four factors and applied as
    // such, not as a whole matrix.
    static constexpr const char* kScaleTextureMatrices = "es1.scale_texture_matrices";
    bool scale_texture_matrices = false;
};

struct BypassSwitch {
    const char* name;
    bool Bypass::*flag;
};

inline constexpr BypassSwitch kBypassSwitches[] = {
    {Bypass::kFedProgram, &Bypass::fed_program},
    {Bypass::kFeedStamps, &Bypass::feed_stamps},
    {Bypass::kFogColorSent, &Bypass::fog_color_sent},
    {Bypass::kArraysStand, &Bypass::arrays_stand},
    {Bypass::kSentAttributes, &Bypass::sent_attributes},
    {Bypass::kArrayBinding, &Bypass::array_binding},
    {Bypass::kDerivedMatrices, &Bypass::derived_matrices},
    {Bypass::kPaletteChanges, &Bypass::palette_changes},
    {Bypass::kTexDirty, &Bypass::tex_dirty},
    {Bypass::kSettledUnits, &Bypass::settled_units},
    {Bypass::kLightMarks, &Bypass::light_marks},
    {Bypass::kSceneColorMark, &Bypass::scene_color_mark},
    {Bypass::kSelectedFrom, &Bypass::selected_from},
    {Bypass::kCurrentProgram, &Bypass::current_program},
    {Bypass::kZeroLightTerms, &Bypass::zero_light_terms},
    {Bypass::kScaleTextureMatrices, &Bypass::scale_texture_matrices},
};

// What K17_BYPASS asks of a context made now.
inline Bypass bypass_from_environment() {
    Bypass off;
    for (const BypassSwitch& row : kBypassSwitches) off.*row.flag = bypass_requested(row.name);
    return off;
}

}  // namespace k17::es1
