// A freshly started machine for every test: default wheels, rings 01, windows AAAA, no plugs.
#pragma once
#include "machine/machine.h"
#include "machine/tokens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>

namespace zelvok {
class MachineTest : public testing::Test {
protected:
    void SetUp() override
    {
        rotor_catalogue = initial_catalogue;  // plain aggregates: a copy restores them
        machine_state = initial_machine;
        debug_on = 0;
        build_wiring_tables();
        std::iota(machine_state.plugboard.begin(), machine_state.plugboard.end(), 0);
    }

    // The windows of slots 1 to 4 as letters, as the configuration line shows them.
    static std::string windows()
    {
        std::string text;
        for (std::size_t i = 1; i < machine_state.position.size(); ++i)
            text += static_cast<char>('A' + machine_state.position[i]);
        return text;
    }

    // Everything a call printed on standard output.
    template <typename F> static std::string captured(F&& call)
    {
        testing::internal::CaptureStdout();
        call();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    // Runs a settings operation on a line (the command word first, as the console passes it).
    template <typename F> static int apply(F operation, const std::string& line)
    {
        token_cursor.start(line);
        return operation();
    }

private:
    static inline const auto initial_catalogue = rotor_catalogue;  // taken before any test
    static inline const auto initial_machine = machine_state;
};
}  // namespace zelvok
