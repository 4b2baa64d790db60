// zelvok: a simulator of the four-rotor naval cipher machine.
#include "frontend/command_line.h"
#include "frontend/console.h"
#include "frontend/streams.h"
#include "machine/machine.h"

int main(int argc, char** argv)
{
    using namespace zelvok;
    // The tables are checked and the plugboard emptied before any key is read.
    build_wiring_tables();
    reset_plugboard();
    parse_command_line(argc, argv);
    switch (run_mode) {
    case mode::filter:
        run_filter();
        break;
    case mode::files:
        run_files();
        break;
    case mode::interactive:
        run_console();
        break;
    }
    end_program(0);
}
