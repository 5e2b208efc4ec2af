# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) and the arm64 libraries of a multiarch system
# (zlib1g-dev:arm64, libgtest-dev:arm64):
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# Executables (the engine tests) are linked statically and run through
# qemu-aarch64-static where it is installed, so ctest runs them on any
# machine without an arm64 root (a dynamically linked, threaded test binary
# was seen to hang under qemu); the add-on stays a shared module.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# A static link takes zlib's archive (Debian's is position-independent, so the
# add-on takes it too; the version script keeps its symbols hidden).
set(ZLIB_USE_STATIC_LIBS ON)
find_program(TAGSMITH_QEMU_AARCH64 qemu-aarch64-static)
if(TAGSMITH_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAGSMITH_QEMU_AARCH64})
endif()
# Libraries and headers of the target only (never the build machine's
# x86-64 ones); programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
