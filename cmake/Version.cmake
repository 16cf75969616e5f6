# The version in one place: project(VERSION major.minor.patch) gives the number the library
# reports (major x 10000 + minor x 100 + patch: 2.1.0 is 20100), the release text of the
# version resource and the package name (2.01.00), and the generated ZorbelVersion.h that
# the string table, the resource script and the portable layer read.
math(EXPR ZORBEL_VERSION_NUMBER
     "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")

# Two digits: 1 gives 01.
function(zorbel_two_digits number out)
  if(number LESS 10)
    set(number "0${number}")
  endif()
  set(${out} "${number}" PARENT_SCOPE)
endfunction()
zorbel_two_digits(${PROJECT_VERSION_MINOR} ZORBEL_MINOR_TEXT)
zorbel_two_digits(${PROJECT_VERSION_PATCH} ZORBEL_PATCH_TEXT)
set(ZORBEL_RELEASE_VERSION "${PROJECT_VERSION_MAJOR}.${ZORBEL_MINOR_TEXT}.${ZORBEL_PATCH_TEXT}")

set(ZORBEL_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/Source/shared/ZorbelVersion.h.in
               ${ZORBEL_GENERATED_DIR}/ZorbelVersion.h @ONLY)
