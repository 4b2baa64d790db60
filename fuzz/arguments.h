// A fuzzer's input as a program's argument vector: the bytes split at NUL, after a name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvok::fuzzing {
inline std::vector<std::string> split_arguments(const char* name, const std::uint8_t* data,
                                                std::size_t size)
{
    std::vector<std::string> args = {name};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    return args;
}

// Pointers into args, ended by a null pointer, as main receives them.
inline std::vector<char*> argv_of(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}
}  // namespace zelvok::fuzzing
