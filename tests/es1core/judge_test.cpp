// The random judge of es1core's shortcuts. Seeded sequences of state changes and draws run in a
// context with every shortcut and in one made while K17_BYPASS turns them off; every frame's
// pixels, errors and queries must agree bit for bit. Now and then a context made afresh, whose
// cache is empty, is given the state that the sequence reached and draws the frame too.
// K17_SEED_COUNT widens the run, K17_FIRST_SEED moves it, K17_FRAMES sets the frames per seed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "bypass_variable.h"
#include "core/bypass.h"
#include "fixture.h"
#include "judge.h"

namespace k17::test {
namespace {

// A small generator of our own, so that every host draws the same sequences.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}

    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    bool one_in(uint32_t n) { return below(n) == 0; }

private:
    uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

    uint64_t state_;
};

template <class T, size_t N>
const T& pick(const T (&table)[N], int value) {
    return table[static_cast<size_t>(value) % N];
}

// Data that the arrays point at. Both contexts read the same memory.
constexpr GLfloat kPositions2[] = {-0.75f, -0.75f, 0.75f, -0.5f, -0.5f, 0.75f, 0.5f, 0.5f};
constexpr GLfloat kPositions3[] = {-1, -1, 0.5f, 1, -1, -0.25f, -1, 1, 0, 1, 1, 0.75f};
constexpr GLfloat kPositions4[] = {-1, -1, 0, 1, 2, -2, 0, 2, -1, 1, 0.5f, 1, 0.5f, 0.5f, 0, 0.5f};
constexpr GLshort kShortPositions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr GLfloat kTexcoords[] = {0, 0, 0, 1, 1, 0, 0.5f, 1, 0, 1, 1, 1,
                                  1, 1, 0, 2, 0, 0, 0,    1, 0, 0, 0, 1};
constexpr GLubyte kColorBytes[] = {255, 0,   0,   255, 0,  255, 0,  128, 0,   0,  255,
                                   64,  255, 255, 255, 0,  128, 64, 32,  255, 10, 20,
                                   30,  40,  200, 100, 50, 25,  90, 180, 255, 77};
constexpr GLfloat kColorFloats[] = {1, 1, 0, 1, 0, 1, 1, 0.5f, 1, 0, 1, 1, 0.25f, 0.5f, 0.75f, 1};
constexpr GLfloat kNormals[] = {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0.6f, 0.8f};
constexpr GLfloat kPointSizes[] = {1, 2, 3, 4};
constexpr GLfloat kWeights[] = {1,     0,     0,    0, 0.5f, 0.5f,  0,      0,
                                0.25f, 0.25f, 0.5f, 0, 0.5f, 0.25f, 0.125f, 0.125f};
constexpr GLubyte kMatrixIndices[] = {0, 1, 2, 3, 1, 0, 3, 2, 2, 3, 0, 1, 3, 2, 1, 0};
// The last palette matrices, two to a vertex.
constexpr GLubyte kHighMatrixIndices[] = {19, 17, 0, 0, 16, 19, 0, 0, 18, 16, 0, 0, 17, 18, 0, 0};
constexpr GLubyte kElements[] = {0, 1, 2, 2, 1, 3};

// The last is faint: as a light's colour it makes a product that is small, yet not negligible.
constexpr Floats kColors[] = {
    {1, 1, 1, 1},          {1, 0, 0, 1}, {0, 1, 0, 0.5f},      {0, 0, 1, 0.25f},
    {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, {0.25f, 0.75f, 1, 1}, {0.25f, 0.125f, 0.25f, 0.25f}};
constexpr GLfloat kLevels[] = {0, 0.25f, 0.5f, 0.75f, 1, 0.125f};

constexpr int kTextureUnits = 2;
constexpr int kCombinerArguments = 3;
constexpr int kLights = 8;
constexpr GLuint kArrayBuffer = 7;
constexpr GLuint kElementBuffer = 8;
constexpr int kTextureNames = 4;

// A third of the seeds set their state through the 16.16 entries, which reach it by routes of
// their own. Every value below converts exactly.
bool fixed_forms = false;

GLfixed fixed(GLfloat value) { return static_cast<GLfixed>(std::lround(value * kOne)); }

template <size_t N>
std::array<GLfixed, N> fixed(const std::array<GLfloat, N>& values) {
    std::array<GLfixed, N> converted;
    std::ranges::transform(values, converted.begin(), [](GLfloat v) { return fixed(v); });
    return converted;
}

void judged_light(GLenum light, GLenum pname, const Floats& values) {
    if (!fixed_forms) return set_light(light, pname, values);
    glLightxv(light, pname, fixed(values).data());
}

void judged_material(GLenum pname, const Floats& values) {
    if (!fixed_forms) return set_material(pname, values);
    glMaterialxv(GL_FRONT_AND_BACK, pname, fixed(values).data());
}

void judged_light_scalar(GLenum light, GLenum pname, GLfloat value) {
    fixed_forms ? glLightx(light, pname, fixed(value)) : glLightf(light, pname, value);
}

void judged_light_model_ambient(const Floats& values) {
    fixed_forms ? glLightModelxv(GL_LIGHT_MODEL_AMBIENT, fixed(values).data())
                : glLightModelfv(GL_LIGHT_MODEL_AMBIENT, values.data());
}

// The alpha test reaches this library's state only in the seeds whose programs do it, so every
// seed takes the fixed form for some of its values.
void judged_alpha_func(GLenum function, GLfloat reference, bool fixed_form) {
    fixed_forms || fixed_form ? glAlphaFuncx(function, fixed(reference))
                              : glAlphaFunc(function, reference);
}

// GL_FOG_MODE passes its enum unscaled in both forms.
void judged_fog(GLenum pname, GLfloat value) {
    if (!fixed_forms) return glFogf(pname, value);
    glFogx(pname, pname == GL_FOG_MODE ? static_cast<GLfixed>(value) : fixed(value));
}

void judged_fog_color(const Floats& color) {
    fixed_forms ? glFogxv(GL_FOG_COLOR, fixed(color).data()) : glFogfv(GL_FOG_COLOR, color.data());
}

void judged_clip_plane(const Floats& plane) {
    fixed_forms ? glClipPlanex(GL_CLIP_PLANE0, fixed(plane).data())
                : glClipPlanef(GL_CLIP_PLANE0, plane.data());
}

void judged_color(const Floats& c) {
    fixed_forms ? glColor4x(fixed(c[0]), fixed(c[1]), fixed(c[2]), fixed(c[3]))
                : glColor4f(c[0], c[1], c[2], c[3]);
}

void judged_translate(GLfloat x, GLfloat y, GLfloat z) {
    fixed_forms ? glTranslatex(fixed(x), fixed(y), fixed(z)) : glTranslatef(x, y, z);
}

void judged_rotate(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    fixed_forms ? glRotatex(fixed(angle), fixed(x), fixed(y), fixed(z)) : glRotatef(angle, x, y, z);
}

void judged_scale(GLfloat x, GLfloat y, GLfloat z) {
    fixed_forms ? glScalex(fixed(x), fixed(y), fixed(z)) : glScalef(x, y, z);
}

void judged_matrix(void (*as_float)(const GLfloat*), void (*as_fixed)(const GLfixed*),
                   const std::array<GLfloat, 16>& m) {
    fixed_forms ? as_fixed(fixed(m).data()) : as_float(m.data());
}

// One kind of change, with the row of the coverage table that it stands for. `value` picks one
// of `values` settings.
struct Action {
    std::string row;
    int values;
    std::function<void(int value)> apply;
    int theme;
    bool per_target;                      // one of a set made for each texture unit or light
    std::vector<std::string> marks = {};  // further rows: the marks and conditions it changes
};

// Each seed dwells on one theme: it starts from the theme's state, and most of its changes are
// the theme's, so that their combinations are reached: all of those made once, and a share of
// those made for each unit or light.
enum Theme { kTransform, kPalette, kTextures, kLighting, kArrays, kRaster, kEightLights, kThemes };

void set_mode_then(GLenum mode, const std::function<void()>& change) {
    glMatrixMode(mode);
    change();
}

// The changes that a matrix mode offers, value by value.
void change_matrix(int value) {
    static const std::array<GLfloat, 16> kGeneral = {1,    0.25f, 0, 0, 0, 1, 0, 0,
                                                     0.5f, 0,     1, 0, 0, 0, 0, 1};
    static const std::array<GLfloat, 16> kProjective = {1, 0, 0, 0.25f, 0, 1, 0, 0,
                                                        0, 0, 1, 0,     0, 0, 0, 1};
    switch (value % 10) {
    case 0:
        return glLoadIdentity();
    case 1:
        return judged_translate(0.25f, -0.25f, 0);
    case 2:
        return judged_rotate(90, 0, 0, 1);
    case 3:
        return judged_rotate(30, 1, 1, 0);
    case 4:
        return judged_scale(0.5f, 0.5f, 0.5f);
    case 5:
        return judged_scale(1, 2, 1);
    case 6:
        return judged_matrix(glLoadMatrixf, glLoadMatrixx, kGeneral);
    case 7:
        return judged_matrix(glMultMatrixf, glMultMatrixx, kProjective);
    case 8:
        return glPushMatrix();
    default:
        return glPopMatrix();
    }
}

GLfloat modelview_matrix[16];

// The determinant of the modelview top, in double precision. es1core counts one below 1e-9 as
// none, after rounding in single precision; a modelview without an inverse keeps the normal
// matrix of the draws before it.
double modelview_determinant() {
    GLfloat(&m)[16] = modelview_matrix;
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const auto at = [&m](int row, int column) -> double { return m[4 * column + row]; };
    double determinant = 0;
    for (int column = 0; column < 4; ++column) {
        double minor = 0;  // of row 3 and this column, by the rule of Sarrus
        const auto col = [column](int n) { return n < column ? n : n + 1; };
        for (int k = 0; k < 3; ++k)
            minor += at(0, col(k)) * at(1, col((k + 1) % 3)) * at(2, col((k + 2) % 3)) -
                     at(0, col((k + 2) % 3)) * at(1, col((k + 1) % 3)) * at(2, col(k));
        determinant += (column % 2 ? 1 : -1) * at(3, column) * minor;
    }
    return determinant;
}

// Far enough from es1core's bound that its rounding cannot make a difference. Where the columns
// are long beside the determinant (the steep modelview turned a few times), the rounding of
// es1core's cofactors in single precision can outweigh the determinant itself, and whether it
// finds an inverse is not for the judge to tell.
bool modelview_may_be_singular() {
    const double determinant = std::abs(modelview_determinant());
    double lengths = 1;  // the product of the columns' lengths, which bounds the determinant
    for (int column = 0; column < 4; ++column) {
        double squares = 0;
        for (int row = 0; row < 4; ++row)
            squares +=
                double{modelview_matrix[4 * column + row]} * modelview_matrix[4 * column + row];
        lengths *= std::sqrt(squares);
    }
    return determinant < 1e-6 || determinant < 1e-5 * lengths;
}

// x += 1e11 z and z *= 2e-9: the last row of the normal matrix is (-5e19, 0, 5e8), and the sum
// of its squares overflows, so rescaling makes the matrix zero; rescaled again, the zero matrix
// becomes the identity.
void load_steep_modelview() {
    static const GLfloat kSteep[] = {1, 0, 0, 0, 0, 1, 0, 0, 1e11f, 0, 2e-9f, 0, 0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_RESCALE_NORMAL);
    glLoadMatrixf(kSteep);
}

// A singular modelview after a lit draw with the steep one: it keeps that normal matrix, which
// rescaling then moves at the frame's draw and again at the next, with nothing changed.
void singular_after_steep_modelview() {
    load_steep_modelview();
    glDrawArrays(GL_POINTS, 0, 1);
    glEnable(GL_RESCALE_NORMAL);
    glLoadIdentity();
    glScalef(1, 1, 0);
}

constexpr int kPaletteMatrices = 20;

// The determinant of a palette matrix, which the judge follows as it changes the matrix: a
// singular palette matrix keeps the normal matrix of the draws before it, as a singular modelview
// does. A doubtful one came from a modelview that es1core may find singular.
//
// The draw makes a palette matrix's normal matrix only at the matrix's change (or a change of
// rescaling), and the general path makes every one at every draw. Where a singular matrix keeps
// its normal matrix and rescaling is on, both rescale it at the draw after the change; at the next
// draw the general path rescales the kept matrix again, and that is not the same matrix. From then
// on the two contexts keep normal matrices apart for this matrix until a draw makes it from one
// that has an inverse.
struct PaletteVolume {
    double determinant = 1;
    bool doubtful = false;
    bool kept_apart = false;

    bool may_be_singular() const { return doubtful || std::abs(determinant) < 1e-6; }
};

// One record for each context, that of the context current.
using PaletteVolumes = std::array<PaletteVolume, kPaletteMatrices>;
PaletteVolumes* palette_volumes = nullptr;

bool palette_may_be_singular() {
    return glIsEnabled(GL_MATRIX_PALETTE_OES) &&
           std::ranges::any_of(*palette_volumes, &PaletteVolume::may_be_singular);
}

// Whether a draw now makes the palette's normal matrices: without both of its arrays it draws
// nothing and makes nothing.
bool palette_drawn() {
    return glIsEnabled(GL_MATRIX_PALETTE_OES) && glIsEnabled(GL_MATRIX_INDEX_ARRAY_OES) &&
           glIsEnabled(GL_WEIGHT_ARRAY_OES);
}

struct PaletteDraw {
    bool apart = false;  // a matrix drawn with keeps a normal matrix apart from the general path's
    bool rescaled_kept =
        false;  // a singular matrix's kept normal matrix was rescaled at its change
};

// Follows a draw just made, in the context current.
PaletteDraw follow_palette_draw() {
    PaletteDraw draw;
    if (!palette_drawn()) return draw;
    const bool rescale = glIsEnabled(GL_RESCALE_NORMAL);
    for (PaletteVolume& volume : *palette_volumes) {
        if (!volume.may_be_singular()) {
            volume.kept_apart = false;
            continue;
        }
        draw.apart = draw.apart || volume.kept_apart;
        draw.rescaled_kept =
            draw.rescaled_kept || (rescale && !volume.kept_apart && volume.determinant == 0);
        volume.kept_apart = volume.kept_apart || rescale;
    }
    return draw;
}

// The same with the current palette matrix, drawn with under the steep matrix before.
void singular_after_steep_palette_matrix() {
    static const GLfloat kSteep[] = {1, 0, 0, 0, 0, 1, 0, 0, 1e11f, 0, 2e-9f, 0, 0, 0, 0, 1};
    glMatrixMode(GL_MATRIX_PALETTE_OES);
    glDisable(GL_RESCALE_NORMAL);
    glLoadMatrixf(kSteep);
    glDrawArrays(GL_POINTS, 0, 1);
    glEnable(GL_RESCALE_NORMAL);
    glLoadIdentity();
    glScalef(1, 1, 0);
}

void upload_image(GLenum target, int value) {
    static const GLenum kFormats[] = {GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    static const GLubyte kTexels[16] = {255, 0,  64,  200, 0,   255, 128, 32,
                                        90,  30, 255, 160, 255, 255, 0,   255};
    const GLenum format = pick(kFormats, value);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(target, 0, format, 2, 2, 0, format, GL_UNSIGNED_BYTE, kTexels);
}

// The change marks, saved inputs and fast-path conditions that each kind of change reaches, by the
// start of its row. A mark that ends in '*' is the unit's or the light's of the action.
struct MarkRow {
    const char* action;
    std::vector<const char*> marks;
};

const MarkRow kMarkRows[] = {
    {"transform_bits.lighting",
     {"derived from: transform bits", "raster_bits.varying_color",
      "transform_bits.needs_eye_position", "raster_bits.two_sided"}},
    {"transform_bits.normalize", {"raster_bits.normalize_generated"}},
    {"rescale normal", {"derived from: rescale", "palette stamps"}},
    {"transform_bits.palette", {"derived from: transform bits"}},
    {"alpha factor", {"feed AlphaTest"}},
    {"modelview",
     {"feed Transform", "derived matrices: tops", "transform_bits.transform_kind",
      "transform_bits.no_normal_matrix"}},
    {"lit modelview",
     {"feed Transform", "transform_bits.no_normal_matrix", "lights in object space"}},
    {"projection", {"feed Transform", "transform_bits.transform_kind"}},
    {"texture matrix",
     {"feed TextureMatrices", "texture stamp*", "unit_bits.matrix_kind*", "unit_bits.projective*"}},
    {"texture stack", {"feed TextureMatrices", "latest texture stamp"}},
    {"unit_bits.enabled", {"whole unit stamps*", "latest texture stamp"}},
    {"unit_bits.cube_map", {"whole unit stamps*", "sampled format*"}},
    {"unit_bits.generation", {"generation stamp*", "transform_bits.no_generation"}},
    {"bound texture", {"sampled format*"}},
    {"unit_env.format", {"sampled format*"}},
    {"unit_env.", {"environment stamp*", "latest texture stamp"}},
    {"unit_env.scaled", {"feed TextureEnvironment"}},
    {"env colour", {"feed TextureEnvironment", "environment stamp*"}},
    {"texcoord array",
     {"feed Arrays", "texture stamp*", "unit_bits.projective*", "raster_bits.packed_coordinates"}},
    {"current texcoord", {"feed CurrentValues", "sent attributes: value"}},
    {"transform_bits.light_count",
     {"light type stamp*", "light colour stamp*", "raster_bits.light_types",
      "selected from: light types"}},
    {"light type",
     {"light type stamp*", "raster_bits.light_types", "selected from: light types",
      "transform_bits.no_directional", "transform_bits.all_directional"}},
    {"spot cutoff", {"light type stamp*", "transform_bits.no_spot"}},
    {"spot", {"feed Lights"}},
    {"attenuation", {"feed Lights"}},
    {"transform_bits.no_", {"light colour stamp*", "feed Lights"}},
    {"material", {"feed Lights", "material stamp"}},
    {"material ambient", {"scene colour stamp"}},
    {"material both", {"scene colour stamp"}},
    {"material emission", {"scene colour stamp"}},
    {"light model ambient", {"scene colour stamp", "feed Lights"}},
    {"light model two side", {"raster_bits.two_sided", "feed Lights"}},
    {"all lights", {"transform_bits.all_directional", "light type stamp"}},
    {"raster_bits.color_material", {"scene colour stamp", "material stamp"}},
    {"current colour", {"feed CurrentValues", "sent attributes: value"}},
    {"raster_bits.varying_color",
     {"feed Arrays", "sent attributes: enable", "sent attributes: source"}},
    {"current normal", {"feed CurrentValues", "sent attributes: value"}},
    {"normal array", {"feed Arrays", "sent attributes: enable"}},
    {"vertex array",
     {"feed Arrays", "sent attributes: source", "derived from: vertex size", "array binding"}},
    {"buffer contents", {"array binding"}},
    {"array buffer", {"array binding"}},
    {"buffer data at the binding", {"array binding"}},
    {"delete buffer", {"buffer deletions"}},
    {"point size array", {"feed Arrays", "sent attributes: enable"}},
    {"transform_bits.vertex_units", {"feed Arrays"}},
    {"palette", {"palette stamps", "feed Palette"}},
    {"raster_bits.fog", {"feed Fog", "fog colour sent"}},
    {"fog", {"feed Fog"}},
    {"fog colour", {"fog colour sent"}},
    {"point size", {"feed CurrentValues"}},
    {"raster_bits.point_attenuation", {"feed Points", "selected from: point attenuation"}},
    {"point limits", {"feed Points"}},
    {"raster_bits.smooth_lines", {"feed Lines"}},
    {"line width", {"feed Lines"}},
    {"transform_bits.alpha_test", {"alpha test stamp"}},
    {"alpha reference", {"feed AlphaTest", "alpha test stamp"}},
    {"clip plane", {"feed ClipPlane"}},
    {"raster_bits.clip_plane", {"feed ClipPlane"}},
};

void add_marks(std::vector<Action>& actions) {
    for (Action& action : actions) {
        const size_t space = action.row.rfind(' ');
        const std::string target =
            action.per_target && space != std::string::npos ? action.row.substr(space) : "";
        for (const MarkRow& row : kMarkRows) {
            if (!action.row.starts_with(row.action)) continue;
            for (const std::string mark : row.marks)
                action.marks.push_back(
                    mark.ends_with('*') ? mark.substr(0, mark.size() - 1) + target : mark);
        }
    }
}

std::vector<Action> make_actions() {
    std::vector<Action> actions;
    Theme theme = kTransform;
    bool per_target = false;
    const auto add = [&](std::string row, int values, std::function<void(int)> apply) {
        actions.push_back({std::move(row), values, std::move(apply), theme, per_target});
    };
    const auto toggle = [&](std::string row, GLenum cap) {
        add(std::move(row), 2, [cap](int on) { on ? glEnable(cap) : glDisable(cap); });
    };

    // Transform and normals.
    toggle("transform_bits.lighting", GL_LIGHTING);
    toggle("transform_bits.normalize", GL_NORMALIZE);
    toggle("rescale normal", GL_RESCALE_NORMAL);
    toggle("transform_bits.palette", GL_MATRIX_PALETTE_OES);
    toggle("transform_bits.alpha_factor", GL_ALPHA_FACTOR_KYX);
    add("alpha factor", 3, [](int v) { glAlphaFactorfKYX(pick(kLevels, v + 2)); });
    add("modelview", 10, [](int v) { set_mode_then(GL_MODELVIEW, [v] { change_matrix(v); }); });
    // A product of scales and translations alone, which has a fast path of its own.
    add("modelview scale and translation", 3, [](int v) {
        set_mode_then(GL_MODELVIEW, [v] {
            glLoadIdentity();
            if (v == 1) glScalef(0.5f, 1, 1);
            glTranslatef(0.25f * (v + 1), v == 2 ? -0.25f : 0, 0);
        });
    });
    add("projection", 4, [](int v) {
        set_mode_then(GL_PROJECTION, [v] {
            if (v == 0) glLoadIdentity();
            if (v == 1) glOrthof(-2, 2, -2, 2, -2, 2);
            if (v == 2) glScalef(1, 1, 0.5f);
            if (v == 3) {
                glLoadIdentity();
                glFrustumf(-1, 1, -1, 1, 1, 3);
                glTranslatef(0, 0, -2);
            }
        });
    });
    theme = kTextures;
    per_target = true;
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        const std::string u = " u" + std::to_string(unit);
        const GLenum texture = GL_TEXTURE0 + unit;
        const auto on_unit = [texture](auto change) {
            return [texture, change](int v) {
                glActiveTexture(texture);
                change(v);
            };
        };
        // A shift along one axis alone leaves the matrix a scale but for one entry.
        add("texture matrix" + u, 13, on_unit([](int v) {
                static const GLfloat kShifts[3][3] = {{0.25f, 0, 0}, {0, -0.25f, 0}, {0, 0, 0.5f}};
                set_mode_then(GL_TEXTURE, [v] {
                    if (v < 10) return change_matrix(v);
                    const GLfloat* shift = kShifts[v - 10];
                    judged_translate(shift[0], shift[1], shift[2]);
                });
            }));
        add("unit_bits.enabled" + u, 2,
            on_unit([](int on) { on ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D); }));
        add("unit_bits.cube_map" + u, 2, on_unit([](int on) {
                on ? glEnable(GL_TEXTURE_CUBE_MAP_OES) : glDisable(GL_TEXTURE_CUBE_MAP_OES);
            }));
        add("unit_bits.generation enable" + u, 2, on_unit([](int on) {
                on ? glEnable(GL_TEXTURE_GEN_STR_OES) : glDisable(GL_TEXTURE_GEN_STR_OES);
            }));
        add("unit_bits.generation mode" + u, 2, on_unit([](int v) {
                glTexGeniOES(GL_TEXTURE_GEN_STR_OES, GL_TEXTURE_GEN_MODE_OES,
                             v ? GL_REFLECTION_MAP_OES : GL_NORMAL_MAP_OES);
            }));
        add("bound texture" + u, kTextureNames, on_unit([](int v) {
                glBindTexture(GL_TEXTURE_2D, v);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            }));
        add("bound cube map" + u, 2, on_unit([](int v) {
                glBindTexture(GL_TEXTURE_CUBE_MAP_OES, 10 + v);
                glTexParameteri(GL_TEXTURE_CUBE_MAP_OES, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            }));
        add("unit_env.format" + u, 5, on_unit([](int v) { upload_image(GL_TEXTURE_2D, v); }));
        add("cube map format" + u, 5, on_unit([](int v) {
                for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X_OES;
                     face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_OES; ++face)
                    upload_image(face, v);
            }));
        add("texels" + u, 2, on_unit([](int v) {
                const GLubyte texel[4] = {GLubyte(v * 200), 100, GLubyte(255 - v * 100), 255};
                glTexSubImage2D(GL_TEXTURE_2D, 0, v, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            }));
        add("unit_env.function" + u, 6, on_unit([](int v) {
                static const GLenum kModes[] = {GL_MODULATE, GL_DECAL,   GL_ADD,
                                                GL_BLEND,    GL_REPLACE, GL_COMBINE};
                set_env(GL_TEXTURE_ENV_MODE, pick(kModes, v));
            }));
        add("unit_env.combine rgb" + u, 8, on_unit([](int v) {
                static const GLenum kFunctions[] = {GL_MODULATE,   GL_REPLACE,     GL_ADD,
                                                    GL_ADD_SIGNED, GL_INTERPOLATE, GL_SUBTRACT,
                                                    GL_DOT3_RGB,   GL_DOT3_RGBA};
                set_env(GL_COMBINE_RGB, pick(kFunctions, v));
            }));
        add("unit_env.alpha_function" + u, 6, on_unit([](int v) {
                static const GLenum kFunctions[] = {GL_MODULATE,   GL_REPLACE,     GL_ADD,
                                                    GL_ADD_SIGNED, GL_INTERPOLATE, GL_SUBTRACT};
                set_env(GL_COMBINE_ALPHA, pick(kFunctions, v));
            }));
        for (int n = 0; n < kCombinerArguments; ++n) {
            const std::string arg = " " + std::to_string(n) + u;
            add("unit_env.rgb source" + arg, 6, on_unit([n](int v) {
                    static const GLenum kSources[] = {GL_TEXTURE,  GL_TEXTURE0,      GL_TEXTURE1,
                                                      GL_CONSTANT, GL_PRIMARY_COLOR, GL_PREVIOUS};
                    set_env(GL_SRC0_RGB + n, pick(kSources, v));
                }));
            add("unit_env.alpha source" + arg, 6, on_unit([n](int v) {
                    static const GLenum kSources[] = {GL_PREVIOUS, GL_TEXTURE,  GL_TEXTURE0,
                                                      GL_TEXTURE1, GL_CONSTANT, GL_PRIMARY_COLOR};
                    set_env(GL_SRC0_ALPHA + n, pick(kSources, v));
                }));
            add("unit_env.rgb operand" + arg, 5, on_unit([n](int v) {
                    // The last is refused, and still marks the environment.
                    static const GLenum kOperands[] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                                       GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                       GL_CONSTANT};
                    set_env(GL_OPERAND0_RGB + n, pick(kOperands, v));
                }));
            add("unit_env.alpha operand" + arg, 3, on_unit([n](int v) {
                    static const GLenum kOperands[] = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                       GL_SRC_COLOR};
                    set_env(GL_OPERAND0_ALPHA + n, pick(kOperands, v));
                }));
        }
        add("unit_env.scaled rgb" + u, 3, on_unit([](int v) {
                glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, v == 0 ? 1.0f : v == 1 ? 2.0f : 4.0f);
            }));
        add("unit_env.scaled alpha" + u, 3, on_unit([](int v) {
                glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, v == 0 ? 1.0f : v == 1 ? 2.0f : 4.0f);
            }));
        add("env colour" + u, 7, on_unit([](int v) {
                glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, pick(kColors, v).data());
            }));
        add("raster_bits.coord_replace" + u, 2,
            on_unit([](int v) { glTexEnvi(GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, v); }));
        add("crop rectangle" + u, 3, on_unit([](int v) {
                const GLint crops[3][4] = {{0, 0, 2, 2}, {1, 0, 1, 2}, {0, 1, 2, -1}};
                glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES, crops[v]);
            }));
        add("texcoord array" + u, 5, [unit](int v) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            if (v == 0) return glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            if (v == 4) return glTexCoordPointer(2, GL_FLOAT, 3 * sizeof(GLfloat), kTexcoords);
            glTexCoordPointer(v + 1, GL_FLOAT, 0, kTexcoords);
        });
        add("current texcoord" + u, 4, [texture](int v) {
            glMultiTexCoord4f(texture, kLevels[v], kLevels[v + 1], kLevels[v + 2], 1);
        });
    }
    per_target = false;
    toggle("texture 2D on the active unit", GL_TEXTURE_2D);
    add("active unit", 2, [](int v) { glActiveTexture(GL_TEXTURE0 + v); });
    add("delete texture", kTextureNames, [](int v) {
        const GLuint name = v;
        glDeleteTextures(1, &name);
    });
    // A pop that brings back a matrix other than the top: a push and a shift, then the pop.
    add("texture stack", 2, [](int v) {
        set_mode_then(GL_TEXTURE, [v] {
            if (v == 1) return glPopMatrix();
            glPushMatrix();
            judged_translate(0.25f, 0, 0);
        });
    });

    theme = kLighting;
    per_target = true;
    for (int light = 0; light < kLights; ++light) {
        const GLenum name = GL_LIGHT0 + light;
        const std::string l = " l" + std::to_string(light);
        toggle("transform_bits.light_count" + l, name);
        add("light type" + l, 6, [name](int v) {
            static const Floats kPositions[] = {{0, 0, 1, 0}, {1, 1, 1, 0},
                                                {0, 0, 2, 1}, {0.5f, -0.5f, 1, 1},
                                                {0, 0, 1, 2}, {-1, 0, 0.5f, 0}};
            judged_light(name, GL_POSITION, pick(kPositions, v));
        });
        add("spot cutoff" + l, 5, [name](int v) {
            static const GLfloat kCutoffs[] = {180, 30, 60, 90, 95};
            judged_light_scalar(name, GL_SPOT_CUTOFF, pick(kCutoffs, v));
        });
        add("spot direction" + l, 3, [name](int v) {
            static const Floats kDirections[] = {{0, 0, -1, 0}, {0, 0, 1, 0}, {1, 0, -1, 0}};
            judged_light(name, GL_SPOT_DIRECTION, pick(kDirections, v));
        });
        add("spot exponent" + l, 4, [name](int v) {
            static const GLfloat kExponents[] = {0, 2, 10, 129};
            judged_light_scalar(name, GL_SPOT_EXPONENT, pick(kExponents, v));
        });
        add("attenuation" + l, 4, [name](int v) {
            if (v == 0) judged_light_scalar(name, GL_CONSTANT_ATTENUATION, 1);
            if (v == 1) judged_light_scalar(name, GL_CONSTANT_ATTENUATION, 0.5f);
            if (v == 2) judged_light_scalar(name, GL_LINEAR_ATTENUATION, 0.5f);
            if (v == 3) judged_light_scalar(name, GL_QUADRATIC_ATTENUATION, 0.25f);
        });
        for (const auto& [pname, row] : {std::pair{GL_AMBIENT, "transform_bits.no_ambient"},
                                         std::pair{GL_DIFFUSE, "transform_bits.no_diffuse"},
                                         std::pair{GL_SPECULAR, "transform_bits.no_specular"}}) {
            add(row + l, 8, [name, pname](int v) {
                // Half as bright, so that the sum of the lights saturates less often.
                const Floats& c = pick(kColors, v);
                judged_light(
                    name, pname,
                    v == 0 ? Floats{0, 0, 0, 1} : Floats{c[0] / 2, c[1] / 2, c[2] / 2, c[3]});
            });
        }
    }
    per_target = false;
    // Rotations, a translation and the identity, of change_matrix; and the steep and singular
    // modelviews. Each value but 8 and 11 does what value % 6 did in the table of six before them,
    // so that a seed's sequence changes only where it draws one of the two.
    add("lit modelview", 12, [](int v) {
        constexpr int kSteep = -1, kSingular = -2;
        static const int kChanges[] = {2, 3, 3, 2, 1, 0, 2, 3, kSteep, 2, 1, kSingular};
        const int change = pick(kChanges, v);
        if (change == kSteep) return load_steep_modelview();
        if (change == kSingular) return singular_after_steep_modelview();
        set_mode_then(GL_MODELVIEW, [change] { change_matrix(change); });
    });
    add("all lights", 2, [](int v) {
        for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + kLights; ++light)
            v ? glEnable(light) : glDisable(light);
    });
    // Turning the front face round shows the back colours, which no other change reaches.
    add("light model two side", 4, [](int v) {
        glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, v & 1);
        glFrontFace(v & 2 ? GL_CW : GL_CCW);
    });
    add("light model ambient", 7, [](int v) { judged_light_model_ambient(pick(kColors, v)); });
    for (const auto& [pname, row] :
         {std::pair{GL_AMBIENT, "material ambient"}, std::pair{GL_DIFFUSE, "material diffuse"},
          std::pair{GL_AMBIENT_AND_DIFFUSE, "material both"},
          std::pair{GL_SPECULAR, "material specular"},
          std::pair{GL_EMISSION, "material emission"}}) {
        add(row, 8, [pname](int v) { judged_material(pname, pick(kColors, v)); });
    }
    add("material shininess", 4, [](int v) {
        static const GLfloat kShininess[] = {0, 1, 16, 200};
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, pick(kShininess, v));
    });
    toggle("raster_bits.color_material", GL_COLOR_MATERIAL);

    theme = kArrays;
    add("current colour", 7, [](int v) {
        const Floats& c = pick(kColors, v);
        judged_color(c);
    });
    add("raster_bits.varying_color", 4, [](int v) {
        if (v == 0) return glDisableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        if (v == 1) glColorPointer(4, GL_UNSIGNED_BYTE, 0, kColorBytes);
        if (v == 2) glColorPointer(4, GL_FLOAT, 0, kColorFloats);
        if (v == 3) glColorPointer(4, GL_UNSIGNED_BYTE, 8, kColorBytes);
    });
    add("current normal", 4, [](int v) {
        static const Floats kValues[] = {{0, 0, 1}, {0, 0, -1}, {0, 2, 2}, {0.6f, 0, 0.8f}};
        const Floats& n = pick(kValues, v);
        glNormal3f(n[0], n[1], n[2]);
    });
    add("normal array", 2, [](int v) {
        glNormalPointer(GL_FLOAT, 0, kNormals);
        v ? glEnableClientState(GL_NORMAL_ARRAY) : glDisableClientState(GL_NORMAL_ARRAY);
    });
    theme = kTransform;
    add("vertex array", 7, [](int v) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Strides that pick other vertices out of the same data.
        if (v == 5) glVertexPointer(2, GL_FLOAT, 4 * sizeof(GLfloat), kPositions4);
        if (v == 6) glVertexPointer(3, GL_FLOAT, 4 * sizeof(GLfloat), kPositions4);
        if (v == 0) glVertexPointer(2, GL_FLOAT, 0, kPositions2);
        if (v == 1) glVertexPointer(3, GL_FLOAT, 0, kPositions3);
        if (v == 2) glVertexPointer(4, GL_FLOAT, 0, kPositions4);
        if (v == 3) glVertexPointer(2, GL_SHORT, 0, kShortPositions);
        if (v == 4) {
            glBindBuffer(GL_ARRAY_BUFFER, kArrayBuffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof kPositions3, kPositions3, GL_STATIC_DRAW);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    });
    theme = kArrays;
    add("buffer contents", 2, [](int v) {
        glBindBuffer(GL_ARRAY_BUFFER, kArrayBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof kPositions3, v ? kPositions4 : kPositions3,
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    });
    add("delete buffer", 1, [](int) { glDeleteBuffers(1, &kArrayBuffer); });
    // The application's binding, which outlasts the draws, and a load through it.
    add("array buffer binding", 2,
        [](int v) { glBindBuffer(GL_ARRAY_BUFFER, v ? kArrayBuffer : 0); });
    add("buffer data at the binding", 2, [](int v) {
        glBufferData(GL_ARRAY_BUFFER, sizeof kPositions3, v ? kPositions4 : kPositions3,
                     GL_STATIC_DRAW);
    });
    add("point size array", 2, [](int v) {
        glPointSizePointerOES(GL_FLOAT, 0, kPointSizes);
        v ? glEnableClientState(GL_POINT_SIZE_ARRAY_OES)
          : glDisableClientState(GL_POINT_SIZE_ARRAY_OES);
    });
    theme = kPalette;
    add("transform_bits.vertex_units", 6, [](int v) {
        if (v == 0) {
            glDisableClientState(GL_MATRIX_INDEX_ARRAY_OES);
            return glDisableClientState(GL_WEIGHT_ARRAY_OES);
        }
        if (v == 5) {
            glMatrixIndexPointerOES(2, GL_UNSIGNED_BYTE, 4, kHighMatrixIndices);
        } else {
            glMatrixIndexPointerOES(v, GL_UNSIGNED_BYTE, 4, kMatrixIndices);
        }
        glWeightPointerOES(v == 5 ? 2 : v, GL_FLOAT, 16, kWeights);
        glEnableClientState(GL_MATRIX_INDEX_ARRAY_OES);
        glEnableClientState(GL_WEIGHT_ARRAY_OES);
    });
    // The modelview copied, a rotation, the identity and a scale, which rescaling undoes; and, in
    // place of matrix 3's rotation, the steep matrix drawn with and then a singular one. The
    // rotations and scales leave the next matrix current, so that a draw follows a change of a
    // matrix that is no longer current.
    add("palette matrix", 32, [](int v) {
        static const GLuint kMatrices[] = {0, 1, 2, 3, 16, 17, 18, 19};
        static const int kChanges[] = {1, 3, 0, 4};
        constexpr int kSteepThenSingular = 11;
        const GLuint index = pick(kMatrices, v);
        glCurrentPaletteMatrixOES(index);
        PaletteVolume& volume = (*palette_volumes)[index];
        if (v == kSteepThenSingular) {
            // The draw with the steep matrix makes this one's normal matrix in both contexts.
            const bool made = palette_drawn();
            singular_after_steep_palette_matrix();
            volume = {.determinant = 0, .doubtful = true, .kept_apart = volume.kept_apart && !made};
            return;
        }
        if (v < 8) {
            volume = {modelview_determinant(), modelview_may_be_singular(), volume.kept_apart};
            return glLoadPaletteFromModelViewMatrixOES();
        }
        const int change = pick(kChanges, v / 8);
        set_mode_then(GL_MATRIX_PALETTE_OES, [change] { change_matrix(change); });
        if (change == 0) volume = {.kept_apart = volume.kept_apart};
        if (change == 4) volume.determinant *= 0.125;
        if (v % 16 >= 8) glCurrentPaletteMatrixOES(pick(kMatrices, v + 1));
    });
    add("palette normals", 2, [](int v) {
        glEnable(GL_LIGHTING);
        v ? glEnable(GL_RESCALE_NORMAL) : glDisable(GL_RESCALE_NORMAL);
    });

    theme = kRaster;
    add("raster_bits.fog", 4, [](int v) {
        if (v == 0) return glDisable(GL_FOG);
        glEnable(GL_FOG);
        judged_fog(GL_FOG_MODE, v == 1 ? GL_LINEAR : v == 2 ? GL_EXP : GL_EXP2);
    });
    add("transform_bits.fog_coordinate", 2,
        [](int v) { glFogf(GL_FOG_COORDINATE_SOURCE, v ? GL_FOG_COORDINATE : GL_FRAGMENT_DEPTH); });
    add("fog coordinate", 3, [](int v) { glFogCoordf(kLevels[v] * 2); });
    add("fog values", 6, [](int v) {
        if (v == 0) judged_fog(GL_FOG_START, -0.5f);
        if (v == 1) judged_fog(GL_FOG_END, 1.5f);
        if (v == 2) judged_fog(GL_FOG_DENSITY, 0.75f);
        if (v == 3) judged_fog(GL_FOG_START, 0);
        if (v == 4) judged_fog(GL_FOG_END, 1);
        if (v == 5) judged_fog(GL_FOG_DENSITY, -1);
    });
    add("fog colour", 7, [](int v) { judged_fog_color(pick(kColors, v)); });
    add("point size", 3, [](int v) { glPointSize(v + 1.0f); });
    add("raster_bits.point_attenuation", 3, [](int v) {
        static const Floats kAttenuations[] = {{1, 0, 0}, {1, 0.5f, 0}, {0.5f, 0, 0.25f}};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, pick(kAttenuations, v).data());
    });
    add("point limits", 4, [](int v) {
        if (v == 0) glPointParameterf(GL_POINT_SIZE_MIN, 0);
        if (v == 1) glPointParameterf(GL_POINT_SIZE_MIN, 2);
        if (v == 2) glPointParameterf(GL_POINT_SIZE_MAX, 3);
        if (v == 3) glPointParameterf(GL_POINT_SIZE_MAX, 128);
    });
    toggle("raster_bits.smooth_points", GL_POINT_SMOOTH);
    toggle("point sprite", GL_POINT_SPRITE_OES);
    toggle("raster_bits.smooth_lines", GL_LINE_SMOOTH);
    add("line width", 3, [](int v) { glLineWidth(v + 1.0f); });
    add("transform_bits.alpha_test", 9, [](int v) {
        if (v == 8) return glDisable(GL_ALPHA_TEST);
        glEnable(GL_ALPHA_TEST);
        judged_alpha_func(GL_NEVER + v, 0.5f, v % 2 == 1);
    });
    add("alpha reference", 3, [](int v) { judged_alpha_func(GL_GREATER, kLevels[v + 1], v == 1); });
    toggle("raster_bits.clip_plane", GL_CLIP_PLANE0);
    add("clip plane", 3, [](int v) {
        static const Floats kPlanes[] = {{1, 0, 0, 0}, {-1, 0.5f, 0, 0.25f}, {0, 1, 0, 0.5f}};
        judged_clip_plane(pick(kPlanes, v));
    });
    add("raster_bits.flat", 2, [](int v) { glShadeModel(v ? GL_FLAT : GL_SMOOTH); });

    // What es2core keeps for the context, and errors of es1core's own.
    toggle("blend", GL_BLEND);
    add("blend function", 3, [](int v) {
        if (v == 0) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (v == 1) glBlendFunc(GL_ONE, GL_ONE);
        if (v == 2) glBlendFunc(GL_DST_COLOR, GL_ZERO);
    });
    add("error", 4, [](int v) {
        if (v == 0) glEnableClientState(GL_LIGHTING);
        if (v == 1) glMatrixMode(GL_LIGHT0);
        if (v == 2) glCurrentPaletteMatrixOES(20);
        if (v == 3) glVertexPointer(5, GL_FLOAT, 0, kPositions2);
    });
    add_marks(actions);
    return actions;
}

// How a frame draws. Each leaves the arrays' bindings as it found them.
struct Draw {
    const char* row;
    void (*apply)();
};

const Draw kDraws[] = {
    {"draw triangle strip", [] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }},
    {"draw triangles by elements",
     [] { glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, kElements); }},
    {"draw elements from a buffer",
     [] {
         glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kElementBuffer);
         glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kElements, kElements, GL_STATIC_DRAW);
         glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, nullptr);
         glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
     }},
    {"raster_bits.points", [] { glDrawArrays(GL_POINTS, 0, 4); }},
    {"raster_bits.smooth_lines draw", [] { glDrawArrays(GL_LINE_LOOP, 0, 4); }},
    {"raster_bits.pass_through", [] { glDrawTexfOES(2, 3, 0.25f, 9, 7); }},
};

constexpr int kPointsOrLines[] = {3, 4};  // in kDraws

// A query, whose values are compared as bits.
struct Query {
    std::string name;
    std::function<void(uint32_t* out)> ask;
};

template <class T>
std::function<void(uint32_t*)> asking(void (*query)(GLenum, T*), GLenum pname) {
    return [=](uint32_t* out) { query(pname, reinterpret_cast<T*>(out)); };
}

std::vector<Query> make_queries() {
    std::vector<Query> queries;
    for (const GLenum pname :
         {GL_CURRENT_COLOR, GL_CURRENT_NORMAL, GL_CURRENT_TEXTURE_COORDS, GL_POINT_SIZE,
          GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX, GL_FOG_COLOR,
          GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END, GL_LIGHT_MODEL_AMBIENT, GL_ALPHA_TEST_REF,
          GL_POINT_DISTANCE_ATTENUATION, GL_LINE_WIDTH, GL_BLEND_SRC, GL_COLOR_CLEAR_VALUE})
        queries.push_back({"glGetFloatv " + std::to_string(pname), asking(glGetFloatv, pname)});
    for (const GLenum pname :
         {GL_MATRIX_MODE, GL_ACTIVE_TEXTURE, GL_SHADE_MODEL, GL_FOG_MODE, GL_MODELVIEW_STACK_DEPTH,
          GL_TEXTURE_STACK_DEPTH, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
          GL_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_BUFFER_BINDING, GL_CURRENT_PALETTE_MATRIX_OES,
          GL_TEXTURE_BINDING_2D, GL_ALPHA_TEST_FUNC, GL_CURRENT_COLOR})
        queries.push_back({"glGetIntegerv " + std::to_string(pname), asking(glGetIntegerv, pname)});
    for (const GLenum pname : {GL_POINT_SIZE, GL_FOG_END, GL_MAX_LIGHTS})
        queries.push_back({"glGetFixedv " + std::to_string(pname), asking(glGetFixedv, pname)});
    for (const GLenum cap : {GL_LIGHTING, GL_LIGHT3, GL_TEXTURE_2D, GL_FOG, GL_CLIP_PLANE0,
                             GL_COLOR_MATERIAL, GL_MATRIX_PALETTE_OES, GL_BLEND})
        queries.push_back({"glIsEnabled " + std::to_string(cap),
                           [cap](uint32_t* out) { out[0] = glIsEnabled(cap); }});
    for (int light = 0; light < kLights; light += 3)
        for (const GLenum pname : {GL_POSITION, GL_SPOT_DIRECTION, GL_DIFFUSE, GL_SPOT_CUTOFF})
            queries.push_back(
                {"glGetLightfv " + std::to_string(light) + " " + std::to_string(pname),
                 [=](uint32_t* out) {
                     glGetLightfv(GL_LIGHT0 + light, pname, reinterpret_cast<GLfloat*>(out));
                 }});
    for (const GLenum pname : {GL_AMBIENT, GL_DIFFUSE, GL_EMISSION, GL_SHININESS})
        queries.push_back({"glGetMaterialfv " + std::to_string(pname), [pname](uint32_t* out) {
                               glGetMaterialfv(GL_FRONT, pname, reinterpret_cast<GLfloat*>(out));
                           }});
    for (const GLenum pname : {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB, GL_SRC1_ALPHA, GL_RGB_SCALE})
        queries.push_back({"glGetTexEnviv " + std::to_string(pname), [pname](uint32_t* out) {
                               glGetTexEnviv(GL_TEXTURE_ENV, pname, reinterpret_cast<GLint*>(out));
                           }});
    queries.push_back({"glGetTexParameteriv crop", [](uint32_t* out) {
                           glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES,
                                               reinterpret_cast<GLint*>(out));
                       }});
    return queries;
}

// One action with its setting.
struct Step {
    int action;
    int value;
};

// What a frame left: its pixels, the errors recorded, and the answers to its queries.
struct Outcome {
    std::vector<Rgba> pixels;
    std::vector<GLenum> errors;
    std::vector<std::vector<uint32_t>> answers;

    bool operator==(const Outcome&) const = default;
};

struct Frame {
    std::vector<Step> steps;
    int draw;
    std::vector<int> queries;
    bool taken_back = false;  // its one change was made and then undone
};

class Coverage {
public:
    void add_row(const std::string& name) { rows_[name]; }

    // `rows` are those that the frame changed; a frame that changed one alone counts it so.
    // `actions` are the kinds of change that the frame made; a frame that made one kind alone
    // counts its rows so. An unchanged frame counts the draw's row.
    void count(const std::vector<Action>& all, const std::set<int>& actions, const Frame& frame,
               bool compared) {
        std::set<std::string> rows;
        for (const int action : actions) {
            rows.insert(all[action].row);
            rows.insert(all[action].marks.begin(), all[action].marks.end());
        }
        if (actions.empty()) rows.insert({kDraws[frame.draw].row, kUnchangedFrame});
        if (frame.taken_back) rows.insert(kTakenBack);
        for (const std::string& name : rows) {
            Row& row = rows_[name];
            row.alone += actions.size() <= 1;
            row.compared += compared;
        }
    }

    // The frames that change nothing stand for the shortcuts of an unchanged draw: the fed
    // program, the arrays that stand, the state from which the program was selected.
    static constexpr const char* kUnchangedFrame = "unchanged frame";
    static constexpr const char* kInShader = "alpha test and fog blend in the program";
    static constexpr const char* kFixedForms = "state set through the 16.16 entries";
    // Unchanged frames whose normal matrix a singular modelview kept, for rescaling to work on:
    // the derived matrices are made again until rescaling no longer moves it.
    static constexpr const char* kKeptNormalMatrix =
        "derived matrices: rescaling a normal matrix that a singular modelview kept";
    // Draws under rescaling right after a singular palette matrix's change, which rescale the
    // normal matrix that it kept. The draws after them are not compared by their pixels: the
    // draw makes a palette matrix's normal matrix only at its change, while the general path
    // rescales the kept one again at each draw, and a kept normal matrix rescaled again is not
    // the same.
    static constexpr const char* kKeptPaletteNormalMatrix =
        "palette: rescaling, at its change, a normal matrix that a singular palette matrix kept";

    void note(const std::string& name, bool compared) {
        Row& row = rows_[name];
        ++row.alone;
        row.compared += compared;
    }
    static constexpr const char* kTakenBack = "change taken back";

    // The least reached rows first.
    void print(std::ostream& out) const {
        std::vector<std::pair<std::string, Row>> rows(rows_.begin(), rows_.end());
        std::ranges::stable_sort(rows, {}, [](const auto& row) { return row.second.alone; });
        out << "    alone  compared  field, mark or condition\n";
        for (const auto& [name, row] : rows)
            out << std::setw(9) << row.alone << ' ' << std::setw(9) << row.compared << "  " << name
                << '\n';
    }

    std::vector<std::string> holes() const {
        std::vector<std::string> names;
        for (const auto& [name, row] : rows_)
            if (row.alone == 0 || row.compared == 0) names.push_back(name);
        return names;
    }

private:
    struct Row {
        uint64_t alone = 0;
        uint64_t compared = 0;
    };
    std::map<std::string, Row> rows_;
};

// The eight directional lights stay so while they dwell on colours and the modelview.
bool in_theme(const Action& action, Theme theme) {
    if (theme != kEightLights) return action.theme == theme;
    const auto starts = [&](const char* text) { return action.row.starts_with(text); };
    return action.theme == kLighting && !starts("light type") && !starts("all lights") &&
           !starts("transform_bits.light_count");
}

// A context with the shortcuts on the session's surface, and one made while K17_BYPASS turns
// them off on a surface of its own.
class Judge {
public:
    Judge(const EglSession& egl, const char* bypass, uint64_t seed)
        : egl_(egl), random_(seed), general_surface_(egl.create_pbuffer(kSize, kSize)) {
        // Without these es2core entries the generated programs do the alpha test and blend the
        // fog themselves. Every context of the seed binds the entries at its first make current.
        if (in_shader_seed(seed)) es2_watch.hidden_entries = {"glAlphaFuncTVX", "glFogfvTVX"};
        fixed_forms = fixed_point_seed(seed);
        {
            const ScopedVariable variable(kBypassVariable, nullptr);
            shortcuts_ = egl.create_context(Api::Es1);
        }
        const ScopedVariable variable(kBypassVariable, bypass);
        general_ = egl.create_context(Api::Es1);
        theme = static_cast<Theme>(random_.below(kThemes));
        for (int action = 0; action < static_cast<int>(actions.size()); ++action)
            if (in_theme(actions[action], theme) &&
                (!actions[action].per_target || random_.one_in(4)))
                focus_.push_back(action);
        if (focus_.empty()) focus_.push_back(0);
    }

    static bool in_shader_seed(uint64_t seed) { return seed % 5 == 2; }
    static bool fixed_point_seed(uint64_t seed) { return seed % 3 == 1; }

    ~Judge() {
        egl_.make_current();
        eglDestroyContext(egl_.display, shortcuts_);
        eglDestroyContext(egl_.display, general_);
        eglDestroySurface(egl_.display, general_surface_);
        es2_watch.hidden_entries.clear();
        palette_volumes = nullptr;
    }

    void use_shortcuts() {
        egl_.make_current(egl_.surface, shortcuts_);
        palette_volumes = &shortcuts_palette_;
    }
    void use_general() {
        egl_.make_current(general_surface_, general_);
        palette_volumes = &general_palette_;
    }

    Frame next_frame();

    Outcome run(const Frame& frame, bool with_steps = true);

    // Only the steps, as a context made afresh is given them.
    void replay(const Frame& frame);

    const std::vector<Action> actions = make_actions();
    const std::vector<Query> queries = make_queries();

private:
    const EglSession& egl_;
    Random random_;
    EGLSurface general_surface_;
    EGLContext shortcuts_ = EGL_NO_CONTEXT;
    EGLContext general_ = EGL_NO_CONTEXT;
    PaletteVolumes shortcuts_palette_ = {};
    PaletteVolumes general_palette_ = {};
    std::vector<int> last_values_ = std::vector<int>(actions.size(), 0);
    std::vector<int> focus_;

public:
    Theme theme = kTransform;
    int last_draw_ = 0;

public:
    EGLSurface general_surface() const { return general_surface_; }
};

// Unchanged frames, single changes, changes taken back, and mixtures.
Frame Judge::next_frame() {
    Frame frame;
    const uint32_t kind = random_.below(10);
    const auto change = [&](int action, int value) {
        frame.steps.push_back({action, value});
        last_values_[action] = value;
    };
    // Most changes come from the seed's few actions, so that their combinations are reached.
    // A change alone comes from anywhere as often as from the focus, so that each is met alone;
    // but the eight lights are kept to their theme.
    const uint32_t wide = theme == kEightLights ? 20 : 2;
    const auto any_action = [&](uint32_t odds_of_any = 5) {
        if (!random_.one_in(odds_of_any)) return focus_[random_.below(focus_.size())];
        return static_cast<int>(random_.below(actions.size()));
    };
    if (kind < 2) {
        frame.draw = last_draw_;
    } else {
        if (kind < 6) {
            const int action = any_action(wide);
            change(action, random_.below(actions[action].values));
        } else if (kind == 6) {
            const int action = any_action(wide);
            const int back = last_values_[action];
            change(action, random_.below(actions[action].values));
            change(action, back);
            frame.taken_back = true;
        } else {
            for (uint32_t n = 2 + random_.below(4); n > 0; --n) {
                const int action = any_action();
                change(action, random_.below(actions[action].values));
            }
        }
        if (random_.one_in(3)) frame.draw = static_cast<int>(random_.below(std::size(kDraws)));
        // Points and lines have most of the raster state's shortcuts.
        else if (theme == kRaster && random_.one_in(3))
            frame.draw = kPointsOrLines[random_.below(2)];
        else
            frame.draw = last_draw_;
    }
    last_draw_ = frame.draw;
    for (int n = 0; n < 2; ++n) frame.queries.push_back(random_.below(queries.size()));
    return frame;
}

// Every context starts from this, so that the first frames draw something, and from the state
// of the seed's theme.
void set_up_context(Theme theme) {
    glVertexPointer(2, GL_FLOAT, 0, kPositions2);
    switch (theme) {
    case kTransform:
        glTranslatef(0.25f, 0, 0);
        return;
    case kPalette:
        glEnable(GL_MATRIX_PALETTE_OES);
        glMatrixIndexPointerOES(2, GL_UNSIGNED_BYTE, 4, kMatrixIndices);
        glWeightPointerOES(2, GL_FLOAT, 16, kWeights);
        glEnableClientState(GL_MATRIX_INDEX_ARRAY_OES);
        glEnableClientState(GL_WEIGHT_ARRAY_OES);
        return;
    case kTextures:
        for (int unit = 0; unit < kTextureUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, unit + 1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            upload_image(GL_TEXTURE_2D, 4 - unit);
            glEnable(GL_TEXTURE_2D);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, kTexcoords);
        }
        return;
    case kLighting:
        glEnable(GL_LIGHTING);
        for (int light = 0; light < 4; ++light) {
            glEnable(GL_LIGHT0 + light);
            set_light(GL_LIGHT0 + light, GL_DIFFUSE, kColors[light + 1]);
            set_light(GL_LIGHT0 + light, GL_SPECULAR, kColors[light + 2]);
        }
        set_material(GL_SPECULAR, {0.5f, 0.5f, 0.5f, 1});
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 8);
        return;
    case kEightLights:
        // Eight directional lights under a rigid modelview, which are turned towards the model.
        glEnable(GL_LIGHTING);
        for (int light = 0; light < kLights; ++light) glEnable(GL_LIGHT0 + light);
        set_light(GL_LIGHT0, GL_DIFFUSE, kColors[7]);
        set_light(GL_LIGHT0, GL_SPECULAR, {0, 0, 0, 1});
        set_light(GL_LIGHT1, GL_POSITION, {1, 1, 1, 0});
        set_light(GL_LIGHT1, GL_DIFFUSE, kColors[4]);
        glRotatef(30, 1, 1, 0);
        for (int light = 2; light < kLights; ++light)
            set_light(GL_LIGHT0 + light, GL_SPECULAR, {0, 0, 0, 1});
        return;
    case kArrays:
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, kColorBytes);
        return;
    default:
        glEnable(GL_FOG);
        glFogf(GL_FOG_MODE, GL_LINEAR);
        // The clip plane needs the eye position, which point attenuation does then not decide.
        glClipPlanef(GL_CLIP_PLANE0, Floats{1, 0, 0, 1}.data());
        glEnable(GL_CLIP_PLANE0);
        glPointSize(3);
        return;
    }
}

void Judge::replay(const Frame& frame) {
    for (const Step& step : frame.steps) actions[step.action].apply(step.value);
}

Outcome Judge::run(const Frame& frame, bool with_steps) {
    if (with_steps) replay(frame);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    kDraws[frame.draw].apply();
    Outcome outcome;
    outcome.pixels.resize(kSize * kSize);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, outcome.pixels.data());
    for (const int query : frame.queries) {
        std::vector<uint32_t> answer(20, 0x77777777);
        queries[query].ask(answer.data());
        outcome.answers.push_back(std::move(answer));
    }
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        outcome.errors.push_back(error);
    return outcome;
}

std::string describe(const Judge& judge, const Frame& frame, const Outcome& shortcut,
                     const Outcome& general) {
    std::ostringstream text;
    text << "steps:";
    for (const Step& step : frame.steps)
        text << " [" << judge.actions[step.action].row << " = " << step.value << "]";
    text << "; " << kDraws[frame.draw].row << "\n";
    for (size_t i = 0; i < shortcut.pixels.size(); ++i) {
        if (shortcut.pixels[i] == general.pixels[i]) continue;
        text << "pixel (" << i % kSize << ", " << i / kSize << ") is " << shortcut.pixels[i]
             << " with the shortcuts and " << general.pixels[i] << " without\n";
        break;
    }
    if (shortcut.errors != general.errors) {
        text << "the errors differ:" << std::hex;
        for (const GLenum error : shortcut.errors) text << " 0x" << error;
        text << " with the shortcuts,";
        for (const GLenum error : general.errors) text << " 0x" << error;
        text << " without\n" << std::dec;
    }
    for (size_t i = 0; i < frame.queries.size(); ++i)
        if (shortcut.answers[i] != general.answers[i])
            text << judge.queries[frame.queries[i]].name << " differs: " << std::hex
                 << shortcut.answers[i][0] << " with the shortcuts, " << general.answers[i][0]
                 << " without\n"
                 << std::dec;
    return text.str();
}

// Seeds that failed in earlier runs, which run every time, with what they found; each fails
// again where its fault is put back.
constexpr uint64_t kKeptSeeds[] = {
    // An array that an earlier program read stayed enabled, and so a later draw without a vertex
    // array drew its points where a context made afresh refused the draw.
    122,
    180,
    // Colour material: a material whose diffuse colour was zero made the diffuse term count as
    // zero, although the vertex colour stands in for it, and the back colour was left out.
    81,
    167,
    // A deleted buffer stayed bound in es2core until a draw bound another, so a load through
    // the binding reached it in a context that had not drawn since.
    25,
    71,
    // The steep modelview turned a few times: its determinant, taken in double precision, was
    // far from 0, but es1core's rounding found none, and so kept a normal matrix that a context
    // made afresh had not drawn.
    4900,
    4908,
};

struct Totals {
    uint64_t frames = 0;
    uint64_t fresh_checks = 0;
    uint64_t pixels_unjudged = 0;  // a palette matrix's normal matrix kept apart
    int failures = 0;
};

constexpr int kFailuresShown = 3;
// A context made afresh builds every program that it draws with, which sanitizers make slow.
#if defined(__SANITIZE_THREAD__) || defined(__arm__)
constexpr int kFreshEvery = 60;
#else
constexpr int kFreshEvery = 20;
#endif

std::string es1_names() {
    std::string names;
    for (const es1::BypassSwitch& row : es1::kBypassSwitches)
        names += (names.empty() ? "" : ",") + std::string(row.name);
    return names;
}

// Runs one seed's frames, comparing each; true while all agree.
bool judge_seed(const EglSession& egl, const char* bypass, uint64_t seed, int frames,
                Coverage& coverage, Totals& run) {
    Judge judge(egl, bypass, seed);
    for (const Action& action : judge.actions) {
        coverage.add_row(action.row);
        for (const std::string& mark : action.marks) coverage.add_row(mark);
    }
    for (const Draw& draw : kDraws) coverage.add_row(draw.row);
    coverage.add_row(Coverage::kUnchangedFrame);
    coverage.add_row(Coverage::kTakenBack);
    coverage.add_row(Coverage::kInShader);
    coverage.add_row(Coverage::kFixedForms);
    coverage.add_row(Coverage::kKeptNormalMatrix);
    coverage.add_row(Coverage::kKeptPaletteNormalMatrix);
    std::vector<Frame> history;
    judge.use_shortcuts();
    set_up_context(judge.theme);
    judge.use_general();
    set_up_context(judge.theme);
    for (int index = 0; index < frames; ++index) {
        const Frame frame = judge.next_frame();
        judge.use_shortcuts();
        Outcome shortcut = judge.run(frame);
        const PaletteDraw palette = follow_palette_draw();
        judge.use_general();
        Outcome general = judge.run(frame);
        follow_palette_draw();
        // Errors and queries are compared all the same.
        if (palette.apart) {
            general.pixels = shortcut.pixels;
            ++run.pixels_unjudged;
        }
        std::set<int> actions;
        for (const Step& step : frame.steps) actions.insert(step.action);
        const bool same = shortcut == general;
        coverage.count(judge.actions, actions, frame, same && !palette.apart);
        if (Judge::in_shader_seed(seed)) coverage.note(Coverage::kInShader, same);
        if (Judge::fixed_point_seed(seed)) coverage.note(Coverage::kFixedForms, same);
        if (frame.steps.empty() && glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_RESCALE_NORMAL) &&
            modelview_determinant() == 0)
            coverage.note(Coverage::kKeptNormalMatrix, same);
        if (palette.rescaled_kept && !palette.apart && glIsEnabled(GL_LIGHTING))
            coverage.note(Coverage::kKeptPaletteNormalMatrix, same);
        ++run.frames;
        history.push_back(frame);
        if (!same) {
            ADD_FAILURE() << "seed " << seed << ", frame " << index << ", against "
                          << (bypass == es1_names() ? "es1core's names" : bypass) << ": "
                          << describe(judge, frame, shortcut, general);
            return false;
        }
        if (index % kFreshEvery != kFreshEvery - 1 && index != frames - 1) continue;
        // A context made afresh has not drawn the normal matrix that a singular modelview or
        // palette matrix keeps.
        if (modelview_may_be_singular() || palette_may_be_singular()) continue;

        // A context made now starts with an empty cache and no marks.
        const EGLContext fresh = egl.create_context(Api::Es1);
        egl.make_current(judge.general_surface(), fresh);
        PaletteVolumes fresh_palette = {};
        palette_volumes = &fresh_palette;
        set_up_context(judge.theme);
        for (size_t past = 0; past + 1 < history.size(); ++past) judge.replay(history[past]);
        while (glGetError() != GL_NO_ERROR) {
        }
        const Outcome afresh = judge.run(frame);
        // Then every kind of draw, each of which the fresh context builds from the state alone.
        std::vector<Outcome> fresh_draws;
        for (int draw = 0; draw < static_cast<int>(std::size(kDraws)); ++draw)
            fresh_draws.push_back(judge.run({.draw = draw}, false));
        judge.use_shortcuts();
        eglDestroyContext(egl.display, fresh);
        es2_watch.sources.clear();
        ++run.fresh_checks;
        if (!(afresh == shortcut)) {
            ADD_FAILURE() << "seed " << seed << ", frame " << index << ", against a fresh context: "
                          << describe(judge, frame, shortcut, afresh);
            return false;
        }
        for (int draw = 0; draw < static_cast<int>(std::size(kDraws)); ++draw) {
            const Frame drawing = {.draw = draw};
            judge.use_shortcuts();
            const Outcome with_shortcuts = judge.run(drawing, false);
            judge.use_general();
            const Outcome without = judge.run(drawing, false);
            if (!(with_shortcuts == without) || !(with_shortcuts == fresh_draws[draw])) {
                ADD_FAILURE() << "seed " << seed << ", frame " << index << ", then "
                              << kDraws[draw].row << ": "
                              << describe(judge, drawing, with_shortcuts, without)
                              << "and against a fresh context: "
                              << describe(judge, drawing, with_shortcuts, fresh_draws[draw]);
                return false;
            }
        }
    }
    return true;
}

// The general path that the judge compares with is the one that a bypass takes: with the palette's
// marks off, a draw with nothing changed makes and sends every palette matrix again.
TEST(ShortcutJudge, ThePaletteBypassMakesThePaletteAtEachDraw) {
    for (const char* bypass : {static_cast<const char*>(nullptr), es1::Bypass::kPaletteChanges}) {
        std::optional<EglSession> egl;
        {
            const ScopedVariable variable(kBypassVariable, bypass);
            egl.emplace(kEs1Setup);
        }
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        use_single_palette_matrix();
        es2_watch.palette_normal_uploads = 0;
        for (int draw = 0; draw < 3; ++draw) draw_quad();
        EXPECT_EQ(es2_watch.palette_normal_uploads, bypass ? 3 : 1) << (bypass ? bypass : "none");
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    }
}

// As many seeds as the build runs in a few seconds: sanitizers and emulated hosts run fewer.
#if defined(__SANITIZE_THREAD__) || defined(__arm__)
constexpr uint64_t kSeedsByDefault = 10;
#elif defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kSeedsByDefault = 20;
#else
constexpr uint64_t kSeedsByDefault = 80;
#endif

// K17_SEED_COUNT widens this run; K17_FIRST_SEED moves it. It prints the coverage table. Even
// seeds judge against a context that turns off every shortcut of es1core and of es2core below
// it, odd seeds against one that turns off es1core's alone; K17_JUDGE_BYPASS names the
// shortcuts for every seed in their place.
TEST(ShortcutJudge, EveryFrameDrawsAsTheGeneralPath) {
    const SeedRange range(kSeedsByDefault, 1);
    const int frames = static_cast<int>(Setting("K17_FRAMES", 300));
    const char* chosen = std::getenv("K17_JUDGE_BYPASS");
    const std::string own_names = es1_names();
    std::optional<EglSession> egl;
    {
        const ScopedVariable variable(kBypassVariable, nullptr);
        egl.emplace(kEs1Setup);
    }
    std::vector<uint64_t> seeds(std::begin(kKeptSeeds), std::end(kKeptSeeds));
    for (uint64_t seed = range.first; seed < range.end(); ++seed) seeds.push_back(seed);
    Coverage coverage;
    Totals run;
    for (const uint64_t seed : seeds) {
        const char* bypass = chosen ? chosen : seed % 2 == 0 ? "all" : own_names.c_str();
        if (!judge_seed(*egl, bypass, seed, frames, coverage, run) &&
            ++run.failures == kFailuresShown)
            break;
    }
    std::cout << seeds.size() << " seeds from " << range.first << ", " << run.frames << " frames, "
              << run.fresh_checks << " of them also drawn afresh, " << run.pixels_unjudged
              << " not compared by their pixels\n";
    coverage.print(std::cout);
    if (run.failures == 0)
        for (const std::string& hole : coverage.holes()) ADD_FAILURE() << "row at 0: " << hole;
}

}  // namespace
}  // namespace k17::test
