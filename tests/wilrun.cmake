# wilrun, the script host: its parts in-process (both builds), the program from the command
# line, every example of the function reference, the demo, and (win32) the release package.
zorbel_e2e_test(wilrun_units wilrun_units.cpp)
target_link_libraries(wilrun_units PRIVATE wilruncore)

# The program itself, started as a user starts it: natively, or wilrun.exe under wine.
find_program(ZORBEL_PYTHON3 python3 REQUIRED)
set(WILRUN_DRIVERS ${CMAKE_CURRENT_SOURCE_DIR}/wilrun)
set(WILRUN_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:wilrun>)

add_test(NAME wilrun_cli
  COMMAND ${ZORBEL_PYTHON3} ${WILRUN_DRIVERS}/check_cli.py $<TARGET_FILE:Zorbel34i> -- ${WILRUN_COMMAND})
