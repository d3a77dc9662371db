# Windows x86-64 with Debian's mingw-w64 (its POSIX thread model, for std::thread). The libraries
# come from MORVETH_WINDOWS_LIBRARIES, where tools/cross-build builds them from Debian's sources;
# the build's generators, qortool and the tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
set(MORVETH_WINDOWS_LIBRARIES "" CACHE PATH "The folder the Windows libraries are installed in")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${MORVETH_WINDOWS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No DLLs of the compiler's own beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
