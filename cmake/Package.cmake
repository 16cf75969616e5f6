# The release package (Windows build): `cmake --build --preset win32 --target package` makes
# Zorbel34i-<version>-win32.zip holding the DLL, wilrun.exe, the function reference, the
# demo script and the installation notes, side by side in one folder. Only the component
# "release" goes in, whatever else the project may install.
if(NOT WIN32)
  return()
endif()

# The release number is the version resource's file version text, e.g. 2.01.00
# (ZORBEL_RELEASE_VERSION, cmake/Version.cmake).
install(TARGETS Zorbel34i wilrun
  RUNTIME DESTINATION . COMPONENT release
  ARCHIVE DESTINATION lib COMPONENT import EXCLUDE_FROM_ALL)
install(FILES
  ${CMAKE_SOURCE_DIR}/docs/functions.md
  ${CMAKE_SOURCE_DIR}/examples/demo.wil
  ${CMAKE_SOURCE_DIR}/packaging/INSTALL.txt
  DESTINATION . COMPONENT release)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Zorbel34i)
set(CPACK_PACKAGE_VENDOR "the Zorbel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zorbel WIL Extender: array functions for WIL")
set(CPACK_PACKAGE_VERSION ${ZORBEL_RELEASE_VERSION})
set(CPACK_SYSTEM_NAME win32)
set(CPACK_PACKAGE_FILE_NAME Zorbel34i-${ZORBEL_RELEASE_VERSION}-win32)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Zorbel;release;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
