# Windows: the zip (cpack -G ZIP), morveth-VERSION-windows-x86_64.zip, one folder that runs
# wherever it is unpacked: the programs, their data folder beside them, the README and licence.
install(TARGETS morveth qortool RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()

set(CPACK_PACKAGE_NAME morveth)
set(CPACK_PACKAGE_VENDOR "The MORVETH developers")
set(CPACK_PACKAGE_FILE_NAME morveth-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
include(CPack)
