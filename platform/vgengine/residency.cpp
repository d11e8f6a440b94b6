// Moves an image between its host pixels and its OpenGL ES surface. Channels travel as they are
// stored, so the journey there and back loses nothing. The ES context is the engine's alone.
#include <GLES/gl.h>

#include "pixels.h"

namespace k17::vg {
namespace {

// Textures must be powers of two, and may be smaller than a surface.
constexpr int kTile = 128;
constexpr PixelFormat kGlBytes = {.rgba = {{{8, 0}, {8, 8}, {8, 16}, {8, 24}}}};

// Each tile is drawn as a square that fills the viewport, its corners as a strip of x and y.
constexpr GLint kCornerComponents = 2;
constexpr GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr GLfloat kCoordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
constexpr GLsizei kCornerCount = std::size(kCorners) / kCornerComponents;

void upload(Image& image) {
    std::vector<uint32_t> tile(kTile * kTile);
    VG_ES_ENTRY(glEnable)(GL_TEXTURE_2D);
    VG_ES_ENTRY(glDisable)(GL_DITHER);
    VG_ES_ENTRY(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    VG_ES_ENTRY(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    VG_ES_ENTRY(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    VG_ES_ENTRY(glEnableClientState)(GL_VERTEX_ARRAY);
    VG_ES_ENTRY(glEnableClientState)(GL_TEXTURE_COORD_ARRAY);
    VG_ES_ENTRY(glVertexPointer)(kCornerComponents, GL_FLOAT, 0, kCorners);
    VG_ES_ENTRY(glTexCoordPointer)(kCornerComponents, GL_FLOAT, 0, kCoordinates);
    for (int bottom = 0; bottom < image.height; bottom += kTile) {
        for (int left = 0; left < image.width; left += kTile) {
            (Area::at(left, bottom, kTile, kTile) & Area::of(image)).for_each([&](int x, int y) {
                tile[(y - bottom) * kTile + x - left] =
                    pack(kGlBytes, unpack(image.format, pixel_at(image, x, y)));
            });
            VG_ES_ENTRY(glTexImage2D)
            (GL_TEXTURE_2D, 0, GL_RGBA, kTile, kTile, 0, GL_RGBA, GL_UNSIGNED_BYTE, tile.data());
            VG_ES_ENTRY(glViewport)(left, bottom, kTile, kTile);
            VG_ES_ENTRY(glDrawArrays)(GL_TRIANGLE_STRIP, 0, kCornerCount);
        }
    }
    VG_ES_ENTRY(glFinish)();
    vg_port_image_changed(image);
}

void download(Image& image) {
    std::vector<uint32_t> bytes(image.pixels.size());
    VG_ES_ENTRY(glGetError)();  // drops an earlier one
    VG_ES_ENTRY(glReadPixels)
    (0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    if (VG_ES_ENTRY(glGetError)() != GL_NO_ERROR) return;
    std::ranges::transform(bytes, image.pixels.begin(), [&](uint32_t pixel) {
        return pack(image.format, unpack(kGlBytes, pixel));
    });
}

}  // namespace

// A draw may find its window resized and come back here through EGL, which may also drop the image.
// Hence the new residency is recorded first, and the image held until the end.
void make_resident(const std::shared_ptr<Image>& wanted, Residency where) {
    const std::shared_ptr<Image> image = wanted;
    if (image->residency.exchange(where) == where) return;
    if (!vg_port_transfer(*image, where == Residency::Surface ? upload : download))
        image->residency = Residency::Host;
}

}  // namespace k17::vg
