# Cross-builds for 32-bit ARM, the handheld's pointer width, and runs the results under qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
# Without it, a 32-bit program cannot list folders or stat files of a 64-bit file system.
add_compile_definitions(_FILE_OFFSET_BITS=64)
