/* The string table as a script writer must see it, written out here on its own (not taken
   from the library's header), so that a changed text in the library fails a test. */
#ifndef ZORBEL_TESTS_EXPECTED_STRINGS_H
#define ZORBEL_TESTS_EXPECTED_STRINGS_H

#include <cstdint>

namespace zorbeltest {

struct ExpectedString {
    uint32_t Id;
    const char* Text;
};

constexpr ExpectedString ExpectedStrings[] = {
    {100, "100:  Zorbel Extender: Unknown Function."},
    {101, "101:  Invalid parameter for ZorbVersion"},
    {102, "102:  Invalid array dimensions."},
    {103, "103:  Winbatch could not get a string value from an array."},
    {104, "104:  Winbatch could not create an array."},
    {105, "105:  Zorbel Extender: Missing or invalid parameter."},
    {900, "900:  Zorbel Extender: Programming Error - Wrong return code."},
    {913, "913:  Unable to allocate memory."},
    {915, "915:  Unable to allocate memory: Allocated too many buffers."},
    {1000, "Zorbel WIL Extender"},
    {1001, "20100"},
};

}  // namespace zorbeltest

#endif
