# The Android build (the NDK's toolchain file), for an app that embeds
# Node.js as libnode.so (nodejs-mobile).
#
# How the add-on finds Node-API there: the app loads libnode.so with
# System.loadLibrary, that is dlopen() without RTLD_GLOBAL, and libnode.so
# carries no DF_1_GLOBAL flag, so its symbols are in no global group. When
# libnode.so then dlopen()s an add-on, Android's linker (API 23 and later)
# resolves the add-on's undefined symbols in the main executable (app_process,
# which has no Node-API), the LD_PRELOAD libraries, the global group, and then
# only the add-on's own local group: itself and its DT_NEEDED libraries,
# breadth first. An add-on without a DT_NEEDED entry for libnode.so therefore
# fails to load ("cannot locate symbol napi_..."). Linked against libnode.so,
# it records DT_NEEDED libnode.so (libnode.so's SONAME); the linker matches
# that against the libnode.so already loaded in the app's linker namespace
# (the classloader namespace, which also holds the app's files directory)
# and uses it, never a second copy. The same holds for libc++_shared.so,
# which libnode.so needs: the add-on uses the shared C++ runtime too, so the
# process has one C++ runtime (one heap for new and delete, one set of
# exception types), not a second static copy. zlib is the system's libz.so,
# which the NDK offers as a stable API.

if(NOT ANDROID_STL STREQUAL "c++_shared")
  message(FATAL_ERROR "tagsmith on Android uses the host's shared C++ runtime: configure with "
                      "-DANDROID_STL=c++_shared (the default here), not '${ANDROID_STL}'")
endif()

set(TAGSMITH_ANDROID_LIBNODE "" CACHE FILEPATH
    "The host's libnode.so for ANDROID_ABI (default: the nodejs-mobile-react-native package)")
if(NOT TAGSMITH_ANDROID_LIBNODE)
  # An app's node_modules/nodejs-mobile-react-native, in this folder or one
  # above it (the add-on usually sits in the app's own tree).
  set(dir "${PROJECT_SOURCE_DIR}")
  while(TRUE)
    set(candidate
        "${dir}/node_modules/nodejs-mobile-react-native/android/libnode/bin/${ANDROID_ABI}/libnode.so")
    if(EXISTS "${candidate}")
      set(TAGSMITH_ANDROID_LIBNODE "${candidate}" CACHE FILEPATH "" FORCE)
      break()
    endif()
    get_filename_component(parent "${dir}" DIRECTORY)
    if(parent STREQUAL dir)
      break()
    endif()
    set(dir "${parent}")
  endwhile()
endif()
if(NOT EXISTS "${TAGSMITH_ANDROID_LIBNODE}")
  message(FATAL_ERROR "tagsmith on Android links against the host's libnode.so: set "
                      "-DTAGSMITH_ANDROID_LIBNODE=<nodejs-mobile>/android/libnode/bin/${ANDROID_ABI}/libnode.so")
endif()
message(STATUS "tagsmith: Android ${ANDROID_ABI}, host ${TAGSMITH_ANDROID_LIBNODE}")

add_library(android_libnode SHARED IMPORTED)
set_target_properties(android_libnode PROPERTIES IMPORTED_LOCATION "${TAGSMITH_ANDROID_LIBNODE}")

# Links the add-on against the host, and makes every symbol it leaves
# undefined resolve at link time, against the libraries it names, rather than
# fail on a device when the add-on is loaded. libnode.so exports a zlib of its
# own: the system's libz.so comes before it on the link line and so in
# DT_NEEDED, the order in which Android's linker searches them, and it stays
# there even where the linker drops libraries that seem unused
# (--no-as-needed: the zlib calls come from archives later on the line, which
# libnode.so alone would then satisfy). No run path: libnode.so is found
# already loaded by its name, never in this machine's folders.
function(tagsmith_link_android_host target)
  target_link_libraries(${target} PRIVATE ZLIB::ZLIB android_libnode)
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--no-as-needed)
  set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON INSTALL_RPATH "")
endfunction()
