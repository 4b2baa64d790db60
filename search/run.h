// One run of zelvok-search, with or without a crib: its share, estimate, progress, signals,
// checkpoint and output.
#pragma once
#include "search/command_line.h"

namespace zelvok::search {
// Runs the checked request of a command: the best keys on standard output, one line each (key,
// crib offset or "-", score, decipherment, tab-separated), or with --estimate the size of the
// share and its expected time; progress on standard error when it is a terminal. Returns the
// exit status: 0 when a key was printed, 2 when the share holds none, 1 on errors, 128 + the
// signal when SIGINT, SIGTERM or SIGHUP ended it (after saving the state).
[[nodiscard]] int run_search(const command& c, const crib_request& request);

// Flushes standard output; false, after saying so on standard error, when it cannot be
// written.
[[nodiscard]] bool finish_output();
}  // namespace zelvok::search
