// What every sample needs: somewhere to put its frames, and a way to give up.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sample {

// The folder named by the first argument, or the current one.
std::string output_folder(int argc, char** argv);

// Writes <folder>/<name>.png from rows of 0x00RRGGBB pixels, top row first.
void write_png(const std::string& folder, const std::string& name, int width, int height,
               std::span<const uint32_t> pixels);

// Ends the program with a message unless the condition holds.
void require(bool condition, const char* what);

}  // namespace sample
