# The array workers: duplication, resizing, byte splitting and list joining through the
# exports (both builds), and the number texts of joined lists (native).
zorbel_e2e_test(e2e_duplicate e2e_duplicate.cpp)
zorbel_e2e_test(e2e_resize e2e_resize.cpp)
zorbel_e2e_test(e2e_arrayizebytes e2e_arrayizebytes.cpp)
zorbel_e2e_test(e2e_arraytolist e2e_arraytolist.cpp)
zorbel_unit_test(unit_number_text unit_number_text.cpp)
