// Images from new memory, pixmaps and VGImages, and their references.
#include <thread>

#include "os/memory.h"
#include "scripted_driver.h"

namespace k17::test {
namespace {

using testing::ElementsAre;

class Images : public ScriptedEgl {
protected:
    Images() { context(); }  // hands over the callbacks

    EGLImageKHR new_image(EGLint width, EGLint height, EGLint format) {
        const EGLint attributes[] = {
            EGL_WIDTH, width, EGL_HEIGHT, height, EGL_IMAGE_FORMAT_BRENNIC, format, EGL_NONE};
        return eglCreateImageKHR(display, nullptr, EGL_NEW_IMAGE_BRENNIC, nullptr, attributes);
    }
    EGLImageKHR shared_image(std::vector<EGLint> attributes, const EGLint* usages = nullptr) {
        attributes.push_back(EGL_NONE);
        return eglCreateSharedImageBRENNIC(display, nullptr, usages, attributes.data());
    }
    EGLImageKHR pixmap_image(HBITMAP bitmap) {
        return eglCreateImageKHR(display, nullptr, EGL_NATIVE_PIXMAP_KHR, bitmap, nullptr);
    }

    // Destroys the image, which lives on until give_back().
    const egl_image& take(EGLImageKHR image) {
        const egl_image* record = script().callbacks.load()->acquire_image(image);
        if (!record) throw std::runtime_error("no such image");
        eglDestroyImageKHR(display, image);
        return *record;
    }
    void give_back(const egl_image& image) {
        script().callbacks.load()->release_image(handle(image.handle));
    }
};

TEST_F(Images, NewImagesGetTheirPlanes) {
    const struct {
        EGLint format;
        int pitch;
        std::vector<uint32_t> blocks;
    } cases[] = {
        {EGL_FORMAT_RGB_565_BRENNIC, 256, {16384}},
        {EGL_FORMAT_RGBA_8888_BRENNIC, 512, {32768}},
        {EGL_FORMAT_YUV_PACKED_B_BRENNIC, 256, {16384}},
        {EGL_FORMAT_YUV_THREE_PLANES_BRENNIC, 128, {8192, 4096, 4096}},
        {EGL_FORMAT_YUV_TWO_PLANES_420_BRENNIC, 128, {8192, 4096}},
        {EGL_FORMAT_YUV_TWO_PLANES_422_BRENNIC, 128, {8192, 8192}},
    };
    for (const auto& c : cases) {
        const egl_image& image = take(new_image(100, 50, c.format));
        std::vector<uint32_t> blocks;
        for (auto* memory : {image.color, image.planes[0], image.planes[1], image.planes[2]})
            if (memory && memory->gpuaddr) blocks.push_back(memory->size);
        EXPECT_EQ(blocks, c.blocks) << c.format;
        EXPECT_EQ(image.pitch, c.pitch);
        give_back(image);
    }
}

TEST_F(Images, BadRequestsMakeNothing) {
    constexpr EGLint kFormat = EGL_FORMAT_RGBA_8888_BRENNIC;
    const EGLint bad_usage[] = {7, EGL_NONE};
    EXPECT_EGL_FAILURE(new_image(-1, 4, kFormat), EGL_BAD_PARAMETER);
    EXPECT_EGL_FAILURE(new_image(1 << 15, 1 << 15, kFormat), EGL_BAD_ALLOC);
    EXPECT_EGL_FAILURE(new_image(INT32_MAX, INT32_MAX, kFormat), EGL_BAD_ALLOC);
    EXPECT_EGL_FAILURE(new_image(4, 4, EGL_NONE), EGL_SUCCESS);
    EXPECT_EGL_FAILURE(eglCreateImageKHR(display, 0, EGL_GL_TEXTURE_2D_KHR, handle(1), 0),
                       EGL_SUCCESS);
    EXPECT_EGL_FAILURE(eglCreateImageKHR(display, 0, 0x1234, handle(1), 0), EGL_BAD_PARAMETER);
    EXPECT_EGL_FAILURE(pixmap_image(handle(3)), EGL_BAD_PARAMETER);
    EXPECT_EGL_FAILURE(shared_image({EGL_HEIGHT, -1}), EGL_BAD_ATTRIBUTE);
    EXPECT_EGL_FAILURE(shared_image({}, bad_usage), EGL_BAD_PARAMETER);
    EXPECT_EGL_FAILURE(shared_image({EGL_WIDTH, 1 << 16, EGL_HEIGHT, 1 << 15}), EGL_BAD_ALLOC);
    EXPECT_EGL_FAILURE(eglCreateFenceSyncKHR(display, 0, nullptr), EGL_SUCCESS);
    script().gpu_budget = 8192;  // the luma plane only
    EXPECT_FALSE(new_image(100, 50, EGL_FORMAT_YUV_THREE_PLANES_BRENNIC));
}

TEST_F(Images, SharedImageReportsItsPaddedSize) {
    const egl_image& image =
        take(shared_image({EGL_SHARED_IMAGE_FORMAT_BRENNIC, EGL_SHARED_RGBA_8888_BRENNIC, EGL_WIDTH,
                           10, EGL_HEIGHT, 10}));
    EXPECT_EQ(std::tuple(image.width, image.height, image.pitch), std::tuple(32, 32, 128));
    give_back(image);
}

TEST_F(Images, DestroyingTwiceSparesTheClientsReference) {
    const EGLImageKHR image = new_image(32, 32, EGL_FORMAT_RGBA_8888_BRENNIC);
    const egl_image& record = take(image);
    EXPECT_TRUE(eglDestroyImageKHR(display, image));
    EXPECT_EQ(script().gpu_bytes, 4096);
    give_back(record);
    EGLint count = -1;
    eglGetImagesKHR(display, nullptr, 0, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(Images, PixmapImagesNameTheBitmapsMemory) {
    void* bits = nullptr;
    size_t available = 0;
    const egl_image& rgb = take(pixmap_image(make_bitmap(32, -8, 32, {}, &bits)));
    EXPECT_EQ(ResolvePhysMem(rgb.color->gpuaddr, &available), bits);
    EXPECT_EQ(std::tuple(rgb.red_position, rgb.alpha_size, rgb.alpha_position),
              std::tuple(16, 0, 32));
    give_back(rgb);

    script().pixmap_offset = 128;
    const egl_image& inside_a_page = take(pixmap_image(make_bitmap(32, -8, 32, {}, &bits)));
    EXPECT_EQ(ResolvePhysMem(inside_a_page.color->gpuaddr, &available),
              static_cast<char*>(bits) + 128);
    give_back(inside_a_page);
    script().pixmap_offset = 0;

    const egl_image& yuv = take(
        pixmap_image(DisplayCreateVideoBitmap(100, 50, DisplayPixmapFormat::ThreePlaneYuv, &bits)));
    std::vector<ptrdiff_t> offsets;
    for (const pvl_memdesc* plane : yuv.planes) {
        EXPECT_EQ(ResolvePhysMem(plane->gpuaddr, &available), plane->hostptr);
        EXPECT_GE(available, plane->size);
        offsets.push_back(static_cast<char*>(plane->hostptr) - static_cast<char*>(bits));
    }
    EXPECT_THAT(offsets, ElementsAre(0, 8192, 12288));
    give_back(yuv);
}

TEST_F(Images, VgParentNeedsAnOpenVgContextThatKnowsIt) {
    const auto create = [&](EGLContext with, EGLClientBuffer buffer) {
        return eglCreateImageKHR(display, with, EGL_VG_PARENT_IMAGE_KHR, buffer, nullptr);
    };
    EXPECT_EGL_FAILURE(create(EGL_NO_CONTEXT, kVgImageBuffer), EGL_BAD_CONTEXT);
    EXPECT_EGL_FAILURE(create(context(), kVgImageBuffer), EGL_BAD_CONTEXT);
    const EGLContext vg = context(Api::OpenVg);
    EXPECT_EGL_FAILURE(create(vg, handle(8)), EGL_BAD_PARAMETER);

    const EGLImageKHR image = create(vg, kVgImageBuffer);
    EGLint pitch = 0;
    EXPECT_TRUE(eglQueryImageKHR(display, image, EGL_BITMAP_PITCH_KHR, &pitch));
    EXPECT_EQ(pitch, 512);
    // The image keeps OpenVG loaded, to give its record back.
    ASSERT_TRUE(eglTerminate(display));
    EXPECT_EQ(load_count(L"vgcore.dll"), 1);
    EXPECT_TRUE(eglDestroyImageKHR(display, image));
    EXPECT_EQ(load_count(L"vgcore.dll"), 0);
}

TEST_F(Images, ThreadsShareTheList) {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                give_back(take(shared_image({EGL_WIDTH, 1, EGL_HEIGHT, 1})));
        });
    threads.clear();
    EGLint count = -1;
    ASSERT_TRUE(eglGetImagesKHR(display, nullptr, 0, &count));
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace k17::test
