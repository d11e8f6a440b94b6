// The OpenVG engine, as its port sees it. The engine supplies the vg* entries and draws into host
// pixels; the port gives it contexts and surfaces. Functions that allocate throw std::bad_alloc.
#pragma once

#include <VG/openvg.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace k17::vg {

struct Channel {
    int32_t size;
    int32_t shift;

    bool operator==(const Channel&) const = default;
};

inline constexpr uint32_t kFormatSrgb = 1;
inline constexpr uint32_t kFormatPremultiplied = 2;

struct PixelFormat {
    std::array<Channel, 4> rgba;
    Channel luminance;
    VGImageFormat format;
    uint32_t flags;
    int32_t bits_per_pixel;
};

// Where an image's true pixels are.
enum class Residency { Host = 2, Surface = 3 };

struct Image {
    // Transparent black, and on the host.
    Image(const PixelFormat& format, int32_t width, int32_t height);

    const PixelFormat format;
    const int32_t width;
    const int32_t height;
    std::vector<uint32_t> pixels;  // the bottom row first
    std::atomic<Residency> residency = Residency::Host;
    std::atomic<void*> surface = nullptr;  // the port's; it says where Residency::Surface is
    std::atomic<int> in_use = 0;           // calls that are reading or writing it by its handle
};

struct Drawable {
    std::shared_ptr<Image> image;
    int32_t mask_bits;
    std::shared_ptr<Image> mask;
};

inline constexpr int32_t kFixedOne = 0x10000;

std::shared_ptr<Image> create_mask(VGImageFormat format, int32_t width, int32_t height);
// The components are 16.16 numbers.
void clear_image(Image& image, const std::array<int32_t, 4>& rgba);
// Copies the area that both cover, from their lower left corners.
void copy_image(const Image& from, Image& to);

// Moves the pixels through the OpenGL ES 1.1 entries. When the port cannot bind the image's
// surface, the host pixels stand.
void make_resident(const std::shared_ptr<Image>& image, Residency where);

struct Context;

Context* create_context(Context* share);
void destroy_context(Context* context);
// The drawable becomes both the drawing and the reading target.
void set_targets(Context& context, std::shared_ptr<Drawable> drawable);

// Null unless the handle names a live image of the context, or with a null context of any.
std::shared_ptr<Image> find_image(const Context* context, VGImage handle);
// While an image is referenced, its handle is not given to anything else, even after
// vgDestroyImage.
void reference_image(VGImage handle);
void unreference_image(VGImage handle);

}  // namespace k17::vg

// What the port supplies.

k17::vg::Context* vg_port_current_context();
void vg_port_lock();
void vg_port_unlock();
int vg_port_image_is_target(const k17::vg::Image* image);
// An entry of the OpenGL ES 1.1 library. Linking would not do: an application that links OpenGL ES
// 2.0 would lend us its entries of the same names.
void* vg_port_es_entry(const char* name);
#define VG_ES_ENTRY(name) (reinterpret_cast<decltype(&name)>(vg_port_es_entry(#name)))
// Runs `transfer` with the thread's OpenGL ES 1.1 calls directed at the image's surface. False,
// with nothing run, unless that is the current surface.
bool vg_port_transfer(k17::vg::Image& image, void (*transfer)(k17::vg::Image&));
// Called after the host pixels were written by the image's handle, or finished as a target.
void vg_port_image_changed(const k17::vg::Image& image);
