# The sort's plan and trace: the path and reason of each array, how far the scan went, the
# exchanges, and every use of the shared region within its bytes (native: the library's
# objects, traced in-process).
zorbel_unit_test(unit_sort_plan unit_sort_plan.cpp)
