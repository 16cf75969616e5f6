# The sort's blocked scan over ranked keys, against the literal selection sort on the same
# keys (native).
zorbel_unit_test(unit_sort_scan unit_sort_scan.cpp)
# Where the scan hands the rest to the classes, through the library with its trace.
zorbel_unit_test(unit_sort_finish unit_sort_finish.cpp)
