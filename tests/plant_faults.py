#!/usr/bin/env python3
"""Plants faults in the key search one at a time and says which the search's tests catch.

Each fault of the table is a piece of text in a source file and what it becomes: a comparison
turned, a bound moved, a statement deleted. The script copies the tree into a scratch
directory, builds it once, and for each fault changes the copy, rebuilds, runs the search's
tests and puts the text back. A fault is caught when a test fails (or the build breaks, which
the table should not need).

The table names files as they are now; a fault whose file has moved is found by its text in
the search's sources (search/, include/zelvok/search/), as long as the text is in one file
only. A fault whose text is found nowhere, or in more than one place, is reported as such.

    tests/plant_faults.py                 every fault
    tests/plant_faults.py --list          the table
    tests/plant_faults.py NAME...         those faults only
    tests/plant_faults.py --jobs=6        build threads (default 6)
    tests/plant_faults.py --cpus=4        processors the tests run on (default 4), so that the
                                          searches they start leave the rest of the machine
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# name, file, the text as it is, the text planted in its place.
FAULTS = [
    # The command line and what is known of the key.
    ("rotors_third_with_first_only", "search/key_space.cc",
     "for (std::size_t j = 0; j < i; ++j)\n            if (rotors[j] == rotors[i])",
     "for (std::size_t j = 0; j < i; j += 2)\n            if (rotors[j] == rotors[i])"),
    ("ring_27_taken", "search/key_space.cc", "v < 1 || v > 26", "v < 1 || v > 27"),
    ("plug_to_itself_taken", "search/key_space.cc",
     "if (a < 0 || b < 0 || a == b)", "if (a < 0 || b < 0)"),
    ("bad_window_taken_as_unknown", "search/key_space.cc",
     "if (c != '?' && windows[i] < 0)", "if (windows[i] < -1)"),
    ("wheel_order_left_equals_right", "search/key_space.cc",
     "bool fits = a != b && a != c && b != c;", "bool fits = a != b && b != c;"),
    ("top_0_taken", "search/command_line.cc", "number(value, 1, 10000)", "number(value, 0, 10000)"),
    ("part_k_past_n", "search/command_line.cc",
     "k = number(value.substr(0, slash), 1, n < 0 ? 0 : n);",
     "k = number(value.substr(0, slash), 1, n < 0 ? 0 : n + 1);"),
    ("crib_one_past_the_end", "search/command_line.cc",
     "if (at + n > length)", "if (at + n > length + 1)"),
    ("crib_first_letter_on_itself", "search/command_line.cc",
     "if (rq.crib[j] == rq.cipher[at + j])", "if (rq.crib[j] == rq.cipher[at + j] && j > 0)"),
    ("state_with_crib_taken", "search/command_line.cc",
     "    if (!c.state_path.empty())\n        return \"--state is for the search without a crib\";\n",
     ""),
    ("at_reported_clamped", "search/command_line.cc",
     "\"the crib does not fit at \" + std::to_string(c.at)",
     "\"the crib does not fit at \" + std::to_string(at)"),
    # The state file.
    ("checksum_not_checked", "search/checkpoint.cc",
     "rest.size() != 16 || sum != digest(body))", "rest.size() != 16)"),
    ("other_arguments_taken", "search/checkpoint.cc",
     "if (read.arguments != arguments)", "if (read.arguments == 0)"),
    # Not seen by any test: only a power loss between the write and the rename shows it.
    ("state_not_synced", "search/checkpoint.cc",
     "if (written && fsync(fd) == 0)", "if (written)"),
    ("shared_lock", "search/checkpoint.cc",
     "if (flock(fd, LOCK_EX | LOCK_NB) != 0) {", "if (flock(fd, LOCK_SH | LOCK_NB) != 0) {"),
    ("no_lock_on_open", "search/checkpoint.cc",
     "if (flock(fd, LOCK_EX | LOCK_NB) != 0) {", "if (false) {"),
    # Not seen: fstat after the open (O_NONBLOCK) refuses the same files alike; the lstat
    # check spares a device an open, which no test can watch.
    ("lstat_lets_pipes_through", "search/checkpoint.cc",
     "if (!S_ISREG(seen.st_mode)) {", "if (S_ISDIR(seen.st_mode)) {"),
    # Not seen: lstat refuses first; only a file swapped between lstat and open reaches it.
    ("fstat_not_checked", "search/checkpoint.cc",
     "if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {",
     "if (fstat(fd, &opened) != 0) {"),
    # Not seen: the temporary name is random, so no test can plant a link where it will be.
    ("temporary_file_truncated_not_made", "search/checkpoint.cc",
     "O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC",
     "O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC"),
    ("first_state_not_written_when_loaded", "search/ciphertext_only_run.cc",
     "            if (!file.save(state, why)) {", "            if (false) {"),
    ("unit_past_the_share_taken", "search/ciphertext_only_run.cc",
     "if (state.next_unit < first || state.next_unit > last) {",
     "if (state.next_unit < first) {"),
    ("no_save_at_the_end", "search/ciphertext_only_run.cc",
     "if (unit == last || clock::now() - saved_at", "if (clock::now() - saved_at"),
    ("no_save_on_interrupt", "search/ciphertext_only_run.cc",
     "    if (next < last) {\n        save(next);", "    if (next < last) {"),
    ("keys_dropped_on_a_failed_save", "search/ciphertext_only_run.cc",
     "    // The keys are the run's result, which a lost state file does not change.\n"
     "    if (!failure.empty())",
     "    if (!failure.empty())\n        return 1;\n    if (!failure.empty())"),
    # Progress, signals, shares and the estimate.
    ("resumed_progress_from_zero", "search/ciphertext_only_run.cc",
     "double share = total ? static_cast<double>(std::min(before + done, total))",
     "double share = total ? static_cast<double>(std::min(done, total))"),
    ("crib_progress_without_total", "search/search.cc",
     "progress.total = space.states(first, last);", "progress.total = 0;"),
    ("interrupt_status_always_130", "search/main.cc", "_exit(128 + signal);", "_exit(130);"),
    ("sigterm_not_caught", "search/end_progress.h",
     "    for (int s : {SIGINT, SIGTERM, SIGHUP}) {\n        struct sigaction before {};",
     "    for (int s : {SIGINT, SIGHUP}) {\n        struct sigaction before {};"),
    ("estimate_counts_every_job", "search/main.cc",
     "c.request.jobs = std::min(c.request.jobs, processors());",
     "c.request.jobs = std::max(c.request.jobs, 1);"),
    ("empty_share_silent", "search/ciphertext_only_run.cc",
     "    if (first == last) {\n        std::fprintf(", "    if (first > last) {\n        std::fprintf("),
    ("share_remainder_lost", "search/ciphertext_only_run.cc",
     "return units / n * kk + units % n * kk / n;", "return units / n * kk;"),
    # The search from the ciphertext alone.
    ("climb_sums_stale_after_unplug", "search/ciphertext_only.cc",
     "                    plug(a, a);\n                    plug(b, b);\n                    sums = trial;\n",
     "                    plug(a, a);\n                    plug(b, b);\n"),
    # Not seen: without the early end the climb makes one more round without a move and ends
    # on the same board; it costs time only.
    ("climb_forgets_its_last_pair", "search/ciphertext_only.cc",
     "                last_a = a;\n                last_b = b;\n", ""),
    ("climb_ends_on_the_last_letter_only", "search/ciphertext_only.cc",
     "if (a == last_a && b == last_b)", "if (a == last_a)"),
    # Not seen: ranks some states worse; the tests' messages are found all the same.
    ("climb_skips_the_swap_of_partners", "search/ciphertext_only.cc",
     "if (int w = value(other, {{a, b}, {b, a}, {pa, pb}, {pb, pa}}); w > best) {",
     "if (int w = value(other, {{a, b}, {b, a}, {pa, pb}, {pb, pa}}); w > best + 1000000) {"),
    ("only_the_first_climbed_state_kept", "search/ciphertext_only.cc",
     "for (std::size_t r = 0; r < selected.size() && r <= stop_rank; ++r)",
     "for (std::size_t r = 0; r < selected.size() && r < 1; ++r)"),
    ("same_letters_kept_twice", "search/ciphertext_only.cc",
     "if (k->key == key.key || letters_of_key(k->key) == letters) {", "if (k->key == key.key) {"),
    ("ties_to_the_larger_key", "search/ciphertext_only.cc",
     "return format(a.key) < format(b.key);", "return format(a.key) > format(b.key);"),
    ("ring_offset_summed", "search/ciphertext_only.cc",
     "std::uint8_t offset = mod26(w - r);", "std::uint8_t offset = mod26(w + r);"),
    ("right_rotor_not_stepped_first", "search/ciphertext_only.cc",
     "int ro = e.right_offset + static_cast<int>(i % letters) + 1;",
     "int ro = e.right_offset + static_cast<int>(i % letters);"),
    # Not seen: on the tests' messages the first state that reads as real text is the true one.
    ("no_settling_of_neighbours", "search/ciphertext_only.cc",
     "        if (best_state == found_state)\n            return found;",
     "        if (best_state == found_state || true)\n            return found;"),
    ("second_pass_floor_of_one", "search/ciphertext_only.cc",
     "constexpr std::size_t second_pass_floor = 16;", "constexpr std::size_t second_pass_floor = 1;"),
    # Not seen: the workers see the stop as they take work, and drop the next unit at once.
    ("stop_not_seen_between_units", "search/ciphertext_only.cc",
     "        if (aborted || stop) {\n            finished = true;",
     "        if (aborted) {\n            finished = true;"),
    ("plugboard_climb_skips_the_last_letter", "search/climb.cc",
     "for (int b = a + 1; b < 26; ++b) {", "for (int b = a + 1; b < 25; ++b) {"),
    ("climb_no_restarts", "search/climb.cc",
     "for (int r = 0; r < restarts_ && best_score < goal; ++r) {",
     "for (int r = 0; r < 0 && best_score < goal; ++r) {"),
    ("real_text_twice_as_high", "search/language.cc",
     "static_cast<std::size_t>(model.real_text_per_letter_x10) / 10);",
     "static_cast<std::size_t>(model.real_text_per_letter_x10) / 5);"),
    ("trigram_score_skips_the_first", "search/language.cc",
     "for (std::size_t i = 2; i < letters.size(); ++i)\n        total += table[(letters[i - 2]",
     "for (std::size_t i = 3; i < letters.size(); ++i)\n        total += table[(letters[i - 2]"),
    # The search from a crib.
    # Not seen: the schedules and the settling already keep one of each equal setting, so no
    # two candidates gave the same letters on the spaces tried; this check is a second guard.
    ("crib_same_letters_kept_twice", "search/search.cc",
     "seen = seen || (o.at == k.at && o.plain == k.plain);",
     "seen = seen || (o.at == k.at && o.key == k.key);"),
    ("crib_one_key_more_than_top", "search/search.cc",
     "if (!seen && out.size() < static_cast<std::size_t>(rq.top))",
     "if (!seen && out.size() <= static_cast<std::size_t>(rq.top))"),
    ("schedule_left_never_moves", "search/schedule.cc", "                moved_left += left;\n", ""),
    # Not seen: the start letter orders the menu's closing steps, which only changes the time.
    ("menu_first_part_start_kept", "search/menu.cc",
     "if (best < 0 || cost < best) {", "if (best < 0) {"),
]

# Where a moved file is looked for.
SEARCH_DIRS = ["search", "include/zelvok/search"]
TESTS = r"^(Search|Climb|Language|Checkpoint|CiphertextOnly|Menu|Schedule)"


def run(cmd, cwd, log, timeout=None):
    with open(log, "a") as out:
        out.write("$ " + " ".join(cmd) + "\n")
        out.flush()
        try:
            return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                  timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            out.write("timed out\n")
            return -1


def locate(tree, path, text):
    """The file of the tree holding text once: path itself, or where it moved to."""
    full = os.path.join(tree, path)
    if os.path.isfile(full) and open(full).read().count(text) == 1:
        return path
    found = []
    for top in SEARCH_DIRS:
        for root, _, files in os.walk(os.path.join(tree, top)):
            for name in files:
                candidate = os.path.join(root, name)
                if open(candidate, errors="replace").read().count(text) == 1:
                    found.append(os.path.relpath(candidate, tree))
    return found[0] if len(found) == 1 else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("names", nargs="*", help="faults to plant (default: all)")
    parser.add_argument("--list", action="store_true", help="print the table and stop")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--cpus", type=int, default=4)
    parser.add_argument("--keep", action="store_true", help="keep the scratch tree")
    args = parser.parse_args()
    names = [f[0] for f in FAULTS]
    assert len(set(names)) == len(names), "two faults of one name"
    if args.list:
        for name, path, _, _ in FAULTS:
            print(f"{name:40} {path}")
        return 0
    unknown = set(args.names) - set(names)
    if unknown:
        print("unknown faults:", " ".join(sorted(unknown)), file=sys.stderr)
        return 2
    chosen = [f for f in FAULTS if not args.names or f[0] in args.names]

    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    scratch = tempfile.mkdtemp(prefix="plant_faults.")
    tree, build, log = (os.path.join(scratch, d) for d in ("tree", "build", "log"))
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=source,
                           capture_output=True, check=True).stdout.decode().split("\0")
    for f in filter(None, files):
        if os.path.isfile(os.path.join(source, f)):
            os.makedirs(os.path.dirname(os.path.join(tree, f)) or tree, exist_ok=True)
            shutil.copy2(os.path.join(source, f), os.path.join(tree, f))
    # The tests' searches take every processor they may run on: these few.
    cpus = sorted(os.sched_getaffinity(0))[-max(1, args.cpus):]
    pin = ["taskset", "-c", ",".join(map(str, cpus))] if shutil.which("taskset") else []
    test_jobs = str(len(cpus))
    build_cmd = ["cmake", "--build", build, "-j", str(args.jobs), "--target", "zelvok",
                 "zelvok-search", "search_tests", "search_cli_tests"]
    # A refusal planted away can start a search of hours: the time limit ends it.
    test_cmd = pin + ["ctest", "--test-dir", build, "-j", test_jobs, "-R", TESTS, "--timeout",
                      "200", "--stop-on-failure"]
    print(f"scratch tree {scratch}; log {log}", flush=True)
    if (run(["cmake", "-S", tree, "-B", build, "-DZELVOK_BENCH=OFF"], scratch, log) != 0
            or run(build_cmd, scratch, log) != 0 or run(test_cmd, scratch, log) != 0):
        print("the tree as it is does not build or pass its tests: see the log")
        return 2

    results = []
    for name, path, original, planted in chosen:
        where = locate(tree, path, original)
        if where is None:
            results.append((name, path, "text not found once"))
            print(f"{name:40} {path:32} text not found once", flush=True)
            continue
        full = os.path.join(tree, where)
        text = open(full).read()
        start = time.time()
        with open(log, "a") as out:
            out.write(f"\n==== {name} ({where})\n")
        try:
            open(full, "w").write(text.replace(original, planted, 1))
            if run(build_cmd, scratch, log) != 0:
                verdict = "caught (does not build)"
            elif run(test_cmd, scratch, log) != 0:
                verdict = "caught"
            else:
                verdict = "NOT CAUGHT"
        finally:
            open(full, "w").write(text)
        results.append((name, where, verdict))
        print(f"{name:40} {where:32} {verdict} ({time.time() - start:.0f} s)", flush=True)
    missed = [r for r in results if r[2] != "caught" and not r[2].startswith("caught")]
    print(f"\n{len(results) - len(missed)} of {len(results)} caught")
    for name, where, verdict in missed:
        print(f"  {verdict}: {name} ({where})")
    if not args.keep:
        shutil.rmtree(os.path.join(scratch, "tree"))
        shutil.rmtree(build)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
