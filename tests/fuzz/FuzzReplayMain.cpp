// Runs each given file, and every file in each given folder, once through a fuzz
// target: how builds without libFuzzer replay the corpus. Nonzero when one fails or none is found.

#include "FuzzTarget.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A folder's files in name order, so that a failing run is repeatable.
std::vector<fs::path> inputsIn (const fs::path& path)
{
    if (! fs::is_directory (path))
        return { path };

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator (path))
        if (entry.is_regular_file())
            files.push_back (entry.path());
    std::sort (files.begin(), files.end());
    return files;
}

bool replay (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    if (! in)
    {
        std::cerr << "cannot read " << file << "\n";
        return false;
    }

    const std::vector<uint8_t> input { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };

    if (LLVMFuzzerTestOneInput (input.data(), input.size()) == 0)
        return true;

    std::cerr << "refused " << file << "\n";
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    int replayed = 0, failed = 0;

    for (int i = 1; i < argc; ++i)
    {
        for (const auto& file : inputsIn (argv[i]))
        {
            ++replayed;
            if (! replay (file))
                ++failed;
        }
    }

    std::cout << "replayed " << replayed << " inputs, " << failed << " failed\n";
    return replayed > 0 && failed == 0 ? 0 : 1;
}
