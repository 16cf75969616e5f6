# The release package (Windows build): `cmake --build --preset win32 --target package` makes
# Zorbel34i-<version>-win32.zip holding the DLL, wilrun.exe, the function reference (as
# Markdown and rendered as plain text), the demo script with what it prints, and the installation
# notes, side by side in one folder; every text file with CR LF line ends. Only the
# component "release" goes in, whatever else the project may install.
if(NOT WIN32)
  return()
endif()

# The release number is the version resource's file version text, e.g. 2.01.00
# (ZORBEL_RELEASE_VERSION, cmake/Version.cmake).

# The text files as the package holds them: source file, name in the package, how it is
# made (COPY: the source's text; TEXT: the Markdown rendered as plain text by
# tools/markdown_text.py; SIZE: the source's text with the size of the DLL as the package
# holds it filled in, cmake/PackageDllSize.cmake), and whether a UTF-8 byte order mark goes
# first (the plain-text reference holds a few letters beyond ASCII; the others are ASCII).
# Then CR LF line ends.
set(ZORBEL_PACKAGE_TEXTS
  docs/functions.md functions.md COPY OFF
  docs/functions.md functions.txt TEXT ON
  examples/demo.wil demo.wil COPY OFF
  examples/demo.out demo.out COPY OFF
  packaging/INSTALL.txt INSTALL.txt SIZE OFF)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(ZORBEL_PACKAGE_TEXT_DIR ${CMAKE_BINARY_DIR}/package-texts)
set(ZORBEL_PACKAGE_TEXT_FILES)
while(ZORBEL_PACKAGE_TEXTS)
  list(POP_FRONT ZORBEL_PACKAGE_TEXTS Source Name How Bom)
  set(In ${CMAKE_SOURCE_DIR}/${Source})
  set(Out ${ZORBEL_PACKAGE_TEXT_DIR}/${Name})
  set(Render)
  set(Needs)
  if(How STREQUAL "TEXT")
    set(Render COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/markdown_text.py ${In} ${Out}.lf)
    set(In ${Out}.lf)
  elseif(How STREQUAL "SIZE")
    set(Render COMMAND ${CMAKE_COMMAND} -DIN=${In} -DOUT=${Out}.lf -DDLL=$<TARGET_FILE:Zorbel34i>
                       -DSTRIP=${CMAKE_STRIP} -P ${CMAKE_SOURCE_DIR}/cmake/PackageDllSize.cmake)
    set(Needs Zorbel34i ${CMAKE_SOURCE_DIR}/cmake/PackageDllSize.cmake)
    set(In ${Out}.lf)
  endif()
  add_custom_command(OUTPUT ${Out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORBEL_PACKAGE_TEXT_DIR}
    ${Render}
    COMMAND ${CMAKE_COMMAND} -DIN=${In} -DOUT=${Out} -DBOM=${Bom}
            -P ${CMAKE_SOURCE_DIR}/cmake/CrLf.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${Source} ${CMAKE_SOURCE_DIR}/cmake/CrLf.cmake
            ${CMAKE_SOURCE_DIR}/tools/markdown_text.py ${Needs}
    COMMENT "${Name}: ${Source} with CR LF line ends" VERBATIM)
  list(APPEND ZORBEL_PACKAGE_TEXT_FILES ${Out})
endwhile()
add_custom_target(zorbel_package_texts ALL DEPENDS ${ZORBEL_PACKAGE_TEXT_FILES})

install(TARGETS Zorbel34i wilrun
  RUNTIME DESTINATION . COMPONENT release
  ARCHIVE DESTINATION lib COMPONENT import EXCLUDE_FROM_ALL)
install(FILES ${ZORBEL_PACKAGE_TEXT_FILES} DESTINATION . COMPONENT release)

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
