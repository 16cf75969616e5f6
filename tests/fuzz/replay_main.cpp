/* Runs a fuzz target over every file of the folders it is given, without libFuzzer: the
   seed corpus becomes a regression test of the ordinary builds (and of the sanitizer
   build). Each input must pass the target's own checks. */
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int argc, char** argv) {
    size_t Inputs = 0;
    for (int a = 1; a < argc; ++a)
        for (const auto& Entry : std::filesystem::directory_iterator(argv[a])) {
            std::ifstream File(Entry.path(), std::ios::binary);
            const std::vector<char> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
            ++Inputs;
        }
    std::printf("%zu inputs replayed\n", Inputs);
    return Inputs > 0 ? 0 : 1;
}
