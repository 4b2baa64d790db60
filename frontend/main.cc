// zelvok: a simulator of the four-rotor naval cipher machine.
#include "frontend/command_line.h"
#include "frontend/console.h"
#include "frontend/program.h"
#include "frontend/streams.h"

int main(int argc, char** argv)
{
    using namespace zelvok;
    // The one machine of the run: the key, if any, is applied to it, then the mode uses it.
    machine m = start_machine;
    run_request request = parse_command_line(argc, argv, m);
    switch (request.run) {
    case mode::filter:
        run_filter(m);
        break;
    case mode::files:
        run_files(m, request.source_path, request.dest_path);
        break;
    case mode::interactive:
        run_console(m);
        break;
    }
    end_program(0);
}
