# Run by CPack on the files it is about to package: what Debian's rules ask of a package
# beyond what cmake --install lays out (a compressed manual page and changelog).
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

file(GLOB manuals ${root}/share/man/man6/*.6)
foreach(manual ${manuals})
  compress(${manual} ${manual}.gz)
  file(REMOVE ${manual})
endforeach()
file(MAKE_DIRECTORY ${root}/share/doc/morveth)
compress(${CPACK_MORVETH_PACKAGING_DIR}/changelog ${root}/share/doc/morveth/changelog.gz)
