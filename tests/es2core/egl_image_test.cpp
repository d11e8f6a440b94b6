// EGL images, in new memory and over pixmaps, as the storage of textures and renderbuffers.
#include <optional>
#include <thread>

#include "fixture.h"
#include "os/memory.h"

namespace k17::test {
namespace {

// The display pads each plane of a pixmap to rows of this many pixels (or chroma samples).
constexpr size_t kPixmapRow = 32;

class EglImages : public Es2Test {
protected:
    EglImages() {
        use_texture_program();
        make_texture();
    }

    // Images outlive their display.
    ~EglImages() override {
        std::vector<EGLImageKHR> images(live_images());
        EGLint count = 0;
        eglGetImagesKHR(egl.display, images.data(), EGLint(images.size()), &count);
        images.resize(count);
        for (const EGLImageKHR image : images) eglDestroyImageKHR(egl.display, image);
        for (const HBITMAP bitmap : bitmaps_) DeleteObject(bitmap);
    }

    struct Pixmap {
        EGLImageKHR image;
        uint8_t* bits;  // rows are kPixmapRow pixels apart
    };

    Pixmap create_pixmap(int width, int height, DisplayPixmapFormat format) {
        void* bits = nullptr;
        bitmaps_.push_back(DisplayCreateVideoBitmap(width, height, format, &bits));
        return {eglCreateImageKHR(egl.display, EGL_NO_CONTEXT, EGL_NATIVE_PIXMAP_KHR,
                                  bitmaps_.back(), nullptr),
                static_cast<uint8_t*>(bits)};
    }

    EGLImageKHR create_image(EGLint format, int height = 2) const {
        const EGLint attributes[] = {
            EGL_WIDTH, 2, EGL_HEIGHT, height, EGL_IMAGE_FORMAT_BRENNIC, format, EGL_NONE};
        return eglCreateImageKHR(egl.display, EGL_NO_CONTEXT, EGL_NEW_IMAGE_BRENNIC, nullptr,
                                 attributes);
    }

    // An image that EGL has destroyed is listed until its last reference goes.
    EGLint live_images() const {
        EGLint count = 0;
        eglGetImagesKHR(egl.display, nullptr, 0, &count);
        return count;
    }

private:
    std::vector<HBITMAP> bitmaps_;
};

TEST_F(EglImages, RenderbufferAndTextureShareTheImagesMemory) {
    for (const EGLint format : {EGL_FORMAT_RGBA_8888_BRENNIC, EGL_FORMAT_RGB_565_BRENNIC}) {
        const EGLImageKHR image = create_image(format);
        const GLuint renderbuffer = make_renderbuffer(GL_RGBA4, 4, 4);
        const GLuint framebuffer = make_framebuffer();
        attach_renderbuffer(GL_COLOR_ATTACHMENT0, renderbuffer);
        glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image);
        glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
        EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                        glEGLImageTargetTexture2DOES(GL_TEXTURE_YUV_TVX, image));
        EXPECT_GL_ERROR(GL_INVALID_VALUE,
                        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_INT, nullptr));
        eglDestroyImageKHR(egl.display, image);

        clear_to(kRed);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 1, 2, 1);
        clear_to(kGreen);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_THAT(sampled(2, 2), ElementsAre(kRed, kRed, kGreen, kGreen));

        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        EXPECT_EQ(live_images(), 1);
        glGenerateMipmap(GL_TEXTURE_2D);
        EXPECT_EQ(live_images(), 0);
        EXPECT_THAT(sampled(2, 2), ElementsAre(kRed, kRed, kGreen, kGreen));
    }
}

TEST_F(EglImages, YuvImagesBackOnlyTheYuvTarget) {
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, nullptr));
    make_renderbuffer(GL_RGBA4, 1, 1);
    for (EGLint format = EGL_FORMAT_YUV_PACKED_A_BRENNIC;
         format <= EGL_FORMAT_YUV_TWO_PLANES_422_BRENNIC; ++format) {
        const EGLImageKHR image = create_image(format);
        EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image));
        EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                        glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image));
        EXPECT_GL_ERROR(GL_NO_ERROR, glEGLImageTargetTexture2DOES(GL_TEXTURE_YUV_TVX, image));
        eglDestroyImageKHR(egl.display, image);
        EXPECT_EQ(live_images(), 1);
    }
}

TEST_F(EglImages, PixmapsAreSampledInPlace) {
    using enum DisplayPixmapFormat;
    const struct {
        DisplayPixmapFormat format;
        Bytes pixel;
        Rgba expected;
    } rows[] = {
        {R5G6B5, bytes_of<uint16_t>({0xFC00}), {255, 130, 0, 255}},
        {A1R5G5B5, bytes_of<uint16_t>({0xFE00}), {255, 132, 0, 255}},
        {A4R4G4B4, bytes_of<uint16_t>({0x7135}), {17, 51, 85, 119}},
        {A8R8G8B8, bytes_of<uint32_t>({0x40102030}), {16, 32, 48, 64}},
    };
    make_renderbuffer(GL_RGBA4, 1, 1);
    for (const auto& [format, pixel, expected] : rows) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto [image, bits] = create_pixmap(2, 2, format);
        glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
        std::ranges::copy(pixel, bits + (kPixmapRow + 1) * pixel.size());  // at (1, 1)
        const Rgba zero = format == R5G6B5 ? kBlack : kClear;
        EXPECT_THAT(sampled(2, 2), ElementsAre(zero, zero, zero, IsNear(expected)));
        EXPECT_GL_ERROR(format == R5G6B5 ? GLenum{GL_NO_ERROR} : GL_INVALID_OPERATION,
                        glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image));
    }
    for (const DisplayPixmapFormat padded : {X1R5G5B5, X8R8G8B8})
        EXPECT_GL_ERROR(
            GL_INVALID_OPERATION,
            glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, create_pixmap(2, 2, padded).image));
}

TEST_F(EglImages, SubImagesReachThePixmapUntilTheTextureIsRespecified) {
    const auto [image, bits] = create_pixmap(1, 2, DisplayPixmapFormat::A8R8G8B8);
    const std::span second_row(bits + kPixmapRow * sizeof(uint32_t), sizeof(uint32_t));
    glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &kRed);
    EXPECT_THAT(second_row, ElementsAre(0, 0, 255, 255));
    EXPECT_THAT(read_rgba_texels(1, 2), ElementsAre(kClear, kRed));

    const Rgba greens[] = {kGreen, kGreen};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, 1, 2, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, greens);
    EXPECT_THAT(second_row, ElementsAre(0, 0, 255, 255));
    EXPECT_THAT(sampled(1, 2), Each(kGreen));
}

TEST_F(EglImages, YuvImagesSampleAsColour) {
    struct Plane {
        size_t pitch;  // in bytes, in a pixmap, where each plane starts on a page
        std::vector<Bytes> rows;
    };
    // Two texels wide: two rows of red (Y 81, U 90, V 240), then two of blue (41, 240, 110).
    const auto full = [](const Bytes& red, const Bytes& blue) {
        return std::vector{red, red, blue, blue};
    };
    const Plane luma = {kPixmapRow, full({81, 81}, {41, 41})};
    using enum DisplayPixmapFormat;
    const struct {
        const char* sampler;
        GLenum type;
        EGLint image_format;
        std::optional<DisplayPixmapFormat> pixmap_format;
        std::vector<Plane> planes;
    } layouts[] = {
        {"sampler2DYUYV",
         GL_YUYV_TVX,
         EGL_FORMAT_YUV_PACKED_A_BRENNIC,
         PackedYuvA,
         {{2 * kPixmapRow, full({81, 90, 81, 240}, {41, 240, 41, 110})}}},
        {"sampler2DUYVY",
         GL_UYVY_TVX,
         EGL_FORMAT_YUV_PACKED_B_BRENNIC,
         PackedYuvB,
         {{2 * kPixmapRow, full({90, 81, 240, 81}, {240, 41, 110, 41})}}},
        {"sampler2DYV12",
         GL_YUV_420_3PLANE_TVX,
         EGL_FORMAT_YUV_THREE_PLANES_BRENNIC,
         ThreePlaneYuv,
         {luma, {kPixmapRow, {{240}, {110}}}, {kPixmapRow, {{90}, {240}}}}},
        {"sampler2DNV21",
         GL_YUV_420_2PLANE_TVX,
         EGL_FORMAT_YUV_TWO_PLANES_420_BRENNIC,
         TwoPlaneYuv,
         {luma, {2 * kPixmapRow, {{240, 90}, {110, 240}}}}},
        {"sampler2DYUV422",
         GL_YUV_422_2PLANE_TVX,
         EGL_FORMAT_YUV_TWO_PLANES_422_BRENNIC,
         std::nullopt,
         {luma, {2 * kPixmapRow, full({90, 240}, {240, 110})}}},
    };
    const auto expect_picture_in = [](EGLImageKHR image) {
        make_texture(GL_TEXTURE_YUV_TVX);
        glEGLImageTargetTexture2DOES(GL_TEXTURE_YUV_TVX, image);
        const std::vector<Rgba> pixels = sampled(2, 4);
        EXPECT_THAT(std::span(pixels).first(4), Each(IsNear(kRed)));
        EXPECT_THAT(std::span(pixels).last(4), Each(IsNear(kBlue)));
    };
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.sampler);
        use_yuv_program(layout.sampler);
        // New memory is filled through one texture and sampled through another.
        Bytes tight;
        for (const Plane& plane : layout.planes)
            for (const Bytes& row : plane.rows) tight.insert(tight.end(), row.begin(), row.end());
        const EGLImageKHR image = create_image(layout.image_format, 4);
        glEGLImageTargetTexture2DOES(GL_TEXTURE_YUV_TVX, image);
        glTexSubImage2D(GL_TEXTURE_YUV_TVX, 0, 0, 0, 2, 4, GL_YUV_TVX, layout.type, tight.data());
        expect_picture_in(image);

        if (!layout.pixmap_format) continue;
        const Pixmap pixmap = create_pixmap(2, 4, *layout.pixmap_format);
        uint8_t* page = pixmap.bits;
        for (const Plane& plane : layout.planes) {
            for (size_t y = 0; y < plane.rows.size(); ++y)
                std::ranges::copy(plane.rows[y], page + y * plane.pitch);
            page += kPageSize;
        }
        expect_picture_in(pixmap.image);
    }
}

TEST_F(EglImages, DrawsFollowStorageThatASharingThreadReplaced) {
    const GLuint renderbuffer = make_renderbuffer(GL_RGBA4, 1, 1);
    const auto give_new_image = [&] {
        const EGLImageKHR image = create_image(EGL_FORMAT_RGBA_8888_BRENNIC);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image);
        eglDestroyImageKHR(egl.display, image);
    };
    give_new_image();
    make_framebuffer();
    attach_renderbuffer(GL_COLOR_ATTACHMENT0, renderbuffer);
    clear_to(kRed);

    std::thread([&] {
        egl.make_current(egl.create_pbuffer(1, 1), egl.create_context(Api::Es2, egl.context));
        give_new_image();
        egl.release();
    }).join();
    ASSERT_EQ(live_images(), 1);
    clear_to(kGreen);
    EXPECT_THAT(read_pixels(2, 2), Each(kGreen));
}

}  // namespace
}  // namespace k17::test
