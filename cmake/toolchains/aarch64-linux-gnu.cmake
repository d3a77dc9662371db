# 64-bit ARM Linux with Debian's cross compiler and the arm64 libraries installed beside the
# build machine's own (multiarch). The build's generators, qortool and the tests run under
# qemu-aarch64 with the arm64 C library of the same multiarch set (/lib/ld-linux-aarch64.so.1):
# the cross compiler's own copy in /usr/aarch64-linux-gnu, mixed with those libraries, hangs at
# the first new thread.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
# Headers come from /usr/include as for the build machine; libraries and CMake packages only from
# the arm64 folders.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(MORVETH_DEBIAN_ARCHITECTURE arm64)
