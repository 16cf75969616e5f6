# wilrun, the script host: its parts in-process (both builds), the program from the command
# line, every example of the function reference, the demo, real files read, sorted and
# written (the word-list example and 65,535 generated words), and (win32) the release package.
zorbel_e2e_test(wilrun_units wilrun_units.cpp)
target_link_libraries(wilrun_units PRIVATE wilruncore)

# The program itself, started as a user starts it: natively, or wilrun.exe under wine.
find_program(ZORBEL_PYTHON3 python3 REQUIRED)
set(WILRUN_DRIVERS ${CMAKE_CURRENT_SOURCE_DIR}/wilrun)
set(WILRUN_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:wilrun>)

# Under the sanitizers the cases that fill hundreds of megabytes are left out (--light).
set(WILRUN_CLI_OPTIONS $<$<BOOL:${ZORBEL_SANITIZE}>:--light>)
add_test(NAME wilrun_cli
  COMMAND ${ZORBEL_PYTHON3} ${WILRUN_DRIVERS}/check_cli.py ${WILRUN_CLI_OPTIONS} $<TARGET_FILE:Zorbel34i>
          -- ${WILRUN_COMMAND})

# Every example of the function reference, and the demo script.
add_test(NAME wilrun_docs
  COMMAND ${ZORBEL_PYTHON3} ${WILRUN_DRIVERS}/check_docs.py ${CMAKE_SOURCE_DIR}/docs/functions.md -- ${WILRUN_COMMAND})
add_test(NAME wilrun_demo
  COMMAND ${ZORBEL_PYTHON3} ${WILRUN_DRIVERS}/check_script.py ${CMAKE_SOURCE_DIR}/examples/demo.wil
          ${CMAKE_SOURCE_DIR}/examples/demo.out -- ${WILRUN_COMMAND})
add_test(NAME wilrun_lines
  COMMAND ${ZORBEL_PYTHON3} ${WILRUN_DRIVERS}/check_lines.py ${CMAKE_SOURCE_DIR}/examples -- ${WILRUN_COMMAND})

# The README: its links lead to files of the project; what its lines for trying the
# functions run is made by each of its two commands, and the lines of this build (natively
# also under the sanitizers) run as a user runs them.
if(WIN32)
  set(README_PRESET win32)
else()
  set(README_PRESET native)
endif()
add_test(NAME readme_try
  COMMAND ${ZORBEL_PYTHON3} ${WILRUN_DRIVERS}/check_readme.py ${CMAKE_SOURCE_DIR}/README.md
          ${CMAKE_BINARY_DIR} ${README_PRESET} -- ${CMAKE_CROSSCOMPILING_EMULATOR})

# The release package, made with cpack into a folder of its own, unpacked, and its demo run
# through the packaged wilrun.exe and DLL under wine. The name is the one the release has
# to have: the version resource's file version text (2.01.00 for project version 2.1.0).
if(WIN32)
  add_test(NAME wilrun_package
    COMMAND ${ZORBEL_PYTHON3} ${WILRUN_DRIVERS}/check_package.py ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND}
            Zorbel34i-${ZORBEL_RELEASE_VERSION}-win32 ${CMAKE_SOURCE_DIR}/examples/demo.out ${CMAKE_OBJDUMP}
            -- ${CMAKE_CROSSCOMPILING_EMULATOR})

  # wilrun.exe runs on Windows 2000, as the package promises: it imports only what that
  # Windows has (packaging/ProgramImports.txt), and the check refuses a function of Vista.
  set(PROGRAM_IMPORTS ${ZORBEL_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/check-program-imports.py
      --objdump ${CMAKE_OBJDUMP} --allow ${CMAKE_SOURCE_DIR}/packaging/ProgramImports.txt)
  add_test(NAME wilrun_imports COMMAND ${PROGRAM_IMPORTS} $<TARGET_FILE:wilrun>)
  add_test(NAME wilrun_imports_refuse_vista
    COMMAND ${PROGRAM_IMPORTS} --expect "imports KERNEL32.DLL GetTickCount64" $<TARGET_FILE:guest_import_fixture>)
endif()
