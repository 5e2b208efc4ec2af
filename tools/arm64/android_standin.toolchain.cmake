# A stand-in for the Android NDK's toolchain file where the NDK cannot be
# installed: Debian's aarch64 cross compiler plays the NDK's part, and
# ANDROID is set, so the configure and the link go through cmake/android.cmake
# as they do with the NDK. What it proves: the branch finds the host's
# libnode.so, records DT_NEEDED libnode.so, and every symbol the add-on leaves
# undefined resolves against libnode.so's exports at link time
# (--no-undefined). What it cannot prove: the C library and C++ runtime are
# glibc's and libstdc++'s here, not bionic's and libc++_shared.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/aarch64-linux-gnu.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
set(ZLIB_USE_STATIC_LIBS OFF)
set(ANDROID TRUE)
