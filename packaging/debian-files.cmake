# Run by CPack on the files it is about to package: what Debian's rules ask of a package
# beyond what cmake --install lays out: a compressed manual page and changelog, the licence as
# a machine-readable copyright file, lintian's overrides, no .comment sections.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${root}/share)
  set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})  # the prefix is not part of the staging path
endif()

function(compress source target)
  # -n: no name or time stamp inside, so the package is the same from build to build.
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${source}")
  endif()
endfunction()

file(GLOB manuals ${root}/share/man/man1/*.1)
foreach(manual ${manuals})
  compress(${manual} ${manual}.gz)
  file(REMOVE ${manual})
endforeach()
file(MAKE_DIRECTORY ${root}/share/doc/morveth)
compress(${CPACK_MORVETH_PACKAGING_DIR}/changelog ${root}/share/doc/morveth/changelog.gz)

# The licence in Debian's copyright format (its text indented, empty lines as " .").
file(READ ${CPACK_MORVETH_LICENSE} license)
string(REGEX REPLACE "^MIT License\n\n" "" license "${license}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" ignored "${license}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^Copyright [^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n$" "" license "${license}")
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
file(WRITE ${root}/share/doc/morveth/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: MORVETH\n"
     "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
     "Source: ${CPACK_PACKAGE_HOMEPAGE_URL}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n"
     " ${license}\n")
file(REMOVE ${root}/share/doc/morveth/LICENSE)  # the copyright file holds it

# Added to the overrides the install may hold already (for the libraries linked in).
file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
file(READ ${CPACK_MORVETH_PACKAGING_DIR}/morveth.lintian-overrides overrides)
file(APPEND ${root}/share/lintian/overrides/morveth "${overrides}")

# The compiler's and the C library's names in .comment tell a user nothing (removed where the
# build has an objcopy for its machine).
file(GLOB_RECURSE programs ${root}/bin/* ${root}/lib/*.so)
if(NOT CPACK_MORVETH_OBJCOPY)
  set(programs "")
endif()
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_MORVETH_OBJCOPY} --remove-section=.comment ${program} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot remove .comment from ${program}")
  endif()
endforeach()
