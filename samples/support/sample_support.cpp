// PNG output and error exits for the samples.
#include "sample_support.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace sample {

std::string output_folder(int argc, char** argv) { return argc > 1 ? argv[1] : "."; }

void write_png(const std::string& folder, const std::string& name, int width, int height,
               std::span<const uint32_t> pixels) {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t pixel : pixels) {
        for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(pixel >> shift));
    }
    const std::string path = folder + "/" + name + ".png";
    require(stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3), path.c_str());
    std::printf("wrote %s\n", path.c_str());
}

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(EXIT_FAILURE);
}

}  // namespace sample
