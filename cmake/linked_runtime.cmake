# The program with its C++ runtime (libstdc++, the unwinder), libpng, zlib and giflib linked in: a
# start-up then spends almost nothing in the dynamic loader. The window's module is linked
# without a runtime of its own and takes the program's, which exports what the module uses
# (cmake/runtime_exports.cmake), so the two share one heap and one set of type information;
# the unwinder, hidden in the program, the module brings itself. GCC on Linux only; elsewhere, or with -DMORVETH_LINKED_RUNTIME=OFF, everything
# is linked the ordinary way.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT EMSCRIPTEN
   AND NOT MORVETH_SANITIZE)
  set(linked_runtime_default ON)
else()
  set(linked_runtime_default OFF)
endif()
option(MORVETH_LINKED_RUNTIME "Link the C++ runtime, libpng, zlib and giflib into the program"
       ${linked_runtime_default})

add_library(morveth_png_libraries INTERFACE)
add_library(morveth_gif_libraries INTERFACE)
if(EMSCRIPTEN)
  return()
endif()
if(MORVETH_LINKED_RUNTIME)
  find_library(MORVETH_PNG_ARCHIVE NAMES libpng16.a libpng.a)
  find_library(MORVETH_ZLIB_ARCHIVE NAMES libz.a)
  find_library(MORVETH_GIF_ARCHIVE NAMES libgif.a)
  if(NOT MORVETH_PNG_ARCHIVE OR NOT MORVETH_ZLIB_ARCHIVE OR NOT MORVETH_GIF_ARCHIVE)
    message(FATAL_ERROR "libpng's, zlib's or giflib's static library is missing (tools/install-packages); "
                        "or configure with -DMORVETH_LINKED_RUNTIME=OFF")
  endif()
  target_include_directories(morveth_png_libraries SYSTEM INTERFACE ${PNG_INCLUDE_DIRS})
  target_compile_definitions(morveth_png_libraries INTERFACE ${PNG_DEFINITIONS})
  target_link_libraries(morveth_png_libraries INTERFACE ${MORVETH_PNG_ARCHIVE} ${MORVETH_ZLIB_ARCHIVE} m)
  target_include_directories(morveth_gif_libraries SYSTEM INTERFACE ${GIF_INCLUDE_DIRS})
  target_link_libraries(morveth_gif_libraries INTERFACE ${MORVETH_GIF_ARCHIVE})
else()
  target_link_libraries(morveth_png_libraries INTERFACE PNG::PNG)
  target_link_libraries(morveth_gif_libraries INTERFACE GIF::GIF)
endif()

# PROGRAM gets the runtime linked in; MODULE, a MODULE library the program loads (or "" for
# none), gets none and takes the program's.
function(morveth_link_runtime program module)
  # Of the runtime only what is used, and what the module takes: fewer pages to map at start-up.
  target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc LINKER:--gc-sections)
  if(NOT module)
    return()
  endif()
  # The same objects linked the ordinary way, only to read what they take from the runtime.
  get_target_property(objects ${module} SOURCES)
  get_target_property(libraries ${module} LINK_LIBRARIES)
  add_library(${module}_probe MODULE EXCLUDE_FROM_ALL ${objects})
  target_link_libraries(${module}_probe PRIVATE ${libraries})
  set_target_properties(${module}_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(exports ${CMAKE_CURRENT_BINARY_DIR}/${program}_runtime_exports.list)
  set(keep ${CMAKE_CURRENT_BINARY_DIR}/${program}_runtime_keep.rsp)
  add_custom_command(
    OUTPUT ${exports} ${keep}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${module}_probe> -DLIST=${exports}
            -DKEEP=${keep} -P ${PROJECT_SOURCE_DIR}/cmake/runtime_exports.cmake
    DEPENDS ${module}_probe ${PROJECT_SOURCE_DIR}/cmake/runtime_exports.cmake
    COMMENT "Reading what the window's module takes from the C++ runtime")
  add_custom_target(${program}_runtime_exports DEPENDS ${exports} ${keep})
  add_dependencies(${program} ${program}_runtime_exports)
  target_link_options(${program} PRIVATE "LINKER:--dynamic-list=${exports}" "LINKER:@${keep}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${exports} ${keep})
  # The module: no C++ runtime of its own, only the C library, the compiler's helper routines
  # and the unwinder (all but its entry points hidden in the module).
  target_link_options(${module} PRIVATE -nodefaultlibs)
  target_link_libraries(${module} PRIVATE m c gcc gcc_eh)
endfunction()
