# The seventeen stored pictures are named once, in data/pictures.recipes: in file order, the
# mandelbrot recipes are the Mandelbrot catalogue's keys A to H and the julia recipes the Julia
# catalogue's keys A to I. This reads them into MORVETH_MANDELBROT_PICTURES,
# MORVETH_JULIA_PICTURES and MORVETH_STANDARD_PICTURES (both, in that order), and writes them as
# a C++ header, generated/standard_pictures.h, for the program's catalogues and qortool.
set(recipes ${PROJECT_SOURCE_DIR}/data/pictures.recipes)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${recipes})
file(STRINGS ${recipes} lines REGEX "^[ \t]*[^ \t#]+[ \t]+(mandelbrot|julia)([ \t]|$)")
set(MORVETH_MANDELBROT_PICTURES "")
set(MORVETH_JULIA_PICTURES "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[ \t]*([^ \t#]+)[ \t]+(mandelbrot|julia)" _ "${line}")
  if(CMAKE_MATCH_2 STREQUAL "mandelbrot")
    list(APPEND MORVETH_MANDELBROT_PICTURES ${CMAKE_MATCH_1})
  else()
    list(APPEND MORVETH_JULIA_PICTURES ${CMAKE_MATCH_1})
  endif()
endforeach()
list(LENGTH MORVETH_MANDELBROT_PICTURES mandelbrot_count)
list(LENGTH MORVETH_JULIA_PICTURES julia_count)
if(NOT mandelbrot_count EQUAL 8 OR NOT julia_count EQUAL 9)
  message(FATAL_ERROR "${recipes}: expected 8 mandelbrot and 9 julia pictures, found ${mandelbrot_count} and ${julia_count}")
endif()
set(MORVETH_STANDARD_PICTURES ${MORVETH_MANDELBROT_PICTURES} ${MORVETH_JULIA_PICTURES})

list(JOIN MORVETH_MANDELBROT_PICTURES "\", \"" mandelbrot_names)
list(JOIN MORVETH_JULIA_PICTURES "\", \"" julia_names)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/standard_pictures.h CONTENT
"// Made by the build from data/pictures.recipes: the stored pictures, in catalogue order.
#pragma once

#include <string_view>

inline constexpr std::string_view kMandelbrotPictures[] = {\"${mandelbrot_names}\"};
inline constexpr std::string_view kJuliaPictures[] = {\"${julia_names}\"};
")
