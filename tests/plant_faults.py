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
    tests/plant_faults.py --check         that each text is in its file once (no builds)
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
    ("rotors_third_with_first_only", "search/common/key_space.cc",
     "for (std::size_t j = 0; j < i; ++j)\n            if (rotors[j] == rotors[i])",
     "for (std::size_t j = 0; j < i; j += 2)\n            if (rotors[j] == rotors[i])"),
    ("ring_27_taken", "search/common/key_space.cc",
     "v >= 1 && v <= 26 ? v - 1 : -1", "v >= 1 && v <= 27 ? v - 1 : -1"),
    ("plug_to_itself_taken", "search/common/key_space.cc",
     "if (a < 0 || b < 0 || a == b)", "if (a < 0 || b < 0)"),
    ("bad_window_taken_as_unknown", "search/common/key_space.cc",
     "if (c != '?' && v < 0)\n            return {space_error::bad_windows, w.word[0]};\n"
     "        windows[i] = c == '?' ? every_letter : 1u << v;",
     "if (false)\n            return {space_error::bad_windows, w.word[0]};\n"
     "        windows[i] = v < 0 ? every_letter : 1u << v;"),
    ("wheel_order_left_equals_right", "search/common/key_space.cc",
     "in(space.rotors[2], c) && a != b && a != c && b != c)",
     "in(space.rotors[2], c) && a != b && b != c)"),
    ("top_0_taken", "search/command_line.cc", "number(value, 1, 10000)", "number(value, 0, 10000)"),
    ("part_k_past_n", "search/command_line.cc",
     "k = number(value.substr(0, slash), 1, n < 0 ? 0 : n);",
     "k = number(value.substr(0, slash), 1, n < 0 ? 0 : n + 1);"),
    ("crib_one_past_the_end", "search/command_line.cc",
     "if (c.at > length - n) {", "if (c.at > length - n + 1) {"),
    ("crib_first_letter_on_itself", "search/command_line.cc",
     "if (rq.crib[j] == rq.cipher[at + j])", "if (rq.crib[j] == rq.cipher[at + j] && j > 0)"),
    ("state_with_crib_taken", "search/command_line.cc",
     "    if (!c.state_path.empty()) {\n"
     "        out.error = \"--state is for the search without a crib\";\n"
     "        return out;\n    }\n",
     ""),
    ("at_reported_clamped", "search/command_line.cc",
     "\"the crib does not fit at \" + std::to_string(c.at)",
     "\"the crib does not fit at \" + std::to_string(std::min<std::uint64_t>(c.at, length))"),
    # The state file.
    ("checksum_not_checked", "search/common/checkpoint.cc",
     "rest.size() != 16 || sum != digest(body))", "rest.size() != 16)"),
    ("other_arguments_taken", "search/common/checkpoint.cc",
     "if (read.arguments != arguments)", "if (read.arguments == 0)"),
    # Not seen by any test: only a power loss between the write and the rename shows it.
    ("state_not_synced", "search/common/checkpoint.cc",
     "if (written && fsync(fd) == 0)", "if (written)"),
    ("shared_lock", "search/common/checkpoint.cc",
     "if (flock(fd, LOCK_EX | LOCK_NB) != 0) {", "if (flock(fd, LOCK_SH | LOCK_NB) != 0) {"),
    ("no_lock_on_open", "search/common/checkpoint.cc",
     "if (flock(fd, LOCK_EX | LOCK_NB) != 0) {", "if (false) {"),
    # Not seen: fstat after the open (O_NONBLOCK) refuses the same files alike; the lstat
    # check spares a device an open, which no test can watch.
    ("lstat_lets_pipes_through", "search/common/checkpoint.cc",
     "if (!S_ISREG(seen.st_mode)) {", "if (S_ISDIR(seen.st_mode)) {"),
    # Not seen: lstat refuses first; only a file swapped between lstat and open reaches it.
    ("fstat_not_checked", "search/common/checkpoint.cc",
     "if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {",
     "if (fstat(fd, &opened) != 0) {"),
    # Not seen: the temporary name is random, so no test can plant a link where it will be.
    ("temporary_file_truncated_not_made", "search/common/checkpoint.cc",
     "O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC",
     "O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC"),
    ("first_state_not_written_when_loaded", "search/run.cc",
     "            if (!file_.save(state_, why)) {", "            if (false) {"),
    ("unit_past_the_share_taken", "search/run.cc",
     "if (state_.next_unit < share_.first || state_.next_unit > share_.last) {",
     "if (state_.next_unit < share_.first) {"),
    ("no_save_at_the_end", "search/run.cc",
     "if (unit == share_.last || clock::now() - saved_at_", "if (clock::now() - saved_at_"),
    ("no_save_on_interrupt", "search/run.cc", "            state->save(reached);\n", ""),
    ("keys_dropped_on_a_failed_save", "search/run.cc",
     "    // The keys are the run's result, which a lost state file does not change.\n"
     "    if (state)\n",
     "    if (state && !state->failure().empty())\n        return 1;\n    if (state)\n"),
    # Progress, signals, shares and the estimate.
    ("resumed_progress_from_zero", "search/run.cc",
     "progress.done = done_before;", "progress.done = 0;"),
    ("progress_without_total", "search/run.cc",
     "progress.total = search.states(share.first, share.last);", "progress.total = 0;"),
    ("interrupt_status_always_130", "search/run.cc",
     "return 128 + (ending_signal ? ending_signal : SIGINT);", "return 130;"),
    ("sigterm_not_caught", "search/run.cc",
     "constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};",
     "constexpr int ending_signals[] = {SIGINT, SIGHUP};"),
    ("estimate_counts_every_job", "search/run.cc",
     "int threads = std::min(c.jobs, processors());", "int threads = std::max(c.jobs, 1);"),
    ("empty_share_silent", "search/run.cc",
     "bool empty = search->units() > 0 && share.first == share.last;",
     "bool empty = search->units() > 0 && share.first > share.last;"),
    ("share_remainder_lost", "include/zelvok/search/share.h",
     "return units / parts * k + units % parts * k / parts;", "return units / parts * k;"),
    # The search from the ciphertext alone.
    ("climb_sums_stale_after_unplug", "search/ciphertext_only/count_table.cc",
     "            unplug_letter(board_, a);\n            sums_ = trial_;\n",
     "            unplug_letter(board_, a);\n"),
    # Not seen: without the early end the climb makes one more round without a move and ends
    # on the same board; it costs time only.
    ("climb_forgets_its_last_pair", "search/ciphertext_only/count_table.cc",
     "                    last_a = a;\n                    last_b = b;\n", ""),
    ("climb_ends_on_the_last_letter_only", "search/ciphertext_only/count_table.cc",
     "if (a == last_a && b == last_b)", "if (a == last_a)"),
    # Not seen: ranks some states worse; the tests' messages are found all the same.
    ("climb_skips_the_swap_of_partners", "search/ciphertext_only/count_table.cc",
     "if (int w = value(other_, {{a, b}, {b, a}, {pa, pb}, {pb, pa}}); w > best_) {",
     "if (int w = value(other_, {{a, b}, {b, a}, {pa, pb}, {pb, pa}}); w > best_ + 1000000) {"),
    ("only_the_first_climbed_state_kept", "search/ciphertext_only/ciphertext_only.cc",
     "std::size_t climbs = std::min(selected_.size(), stop_rank_ + 1);",
     "std::size_t climbs = std::min<std::size_t>(selected_.size(), 1);"),
    ("ring_offset_summed", "search/ciphertext_only/unit_plan.cc",
     "auto offset = static_cast<std::uint8_t>(mod26(w - r));",
     "auto offset = static_cast<std::uint8_t>(mod26(w + r));"),
    ("right_rotor_not_stepped_first", "search/ciphertext_only/unit.cc",
     "int ro = e.right_offset + plan_->right_steps[i];",
     "int ro = e.right_offset + plan_->right_steps[i] - 1;"),
    # Not seen: on the tests' messages the first state that reads as real text is the true one.
    ("no_settling_of_neighbours", "search/ciphertext_only/unit.cc",
     "    if (best_state == found_state)\n        return found;",
     "    if (best_state == found_state || true)\n        return found;"),
    ("second_pass_floor_of_one", "search/ciphertext_only/unit.cc",
     "constexpr std::size_t second_pass_floor = 16;",
     "constexpr std::size_t second_pass_floor = 1;"),
    # Not seen: the workers see the stop as they take work, and drop the next unit at once.
    ("stop_not_seen_between_units", "search/ciphertext_only/ciphertext_only.cc",
     "for (; next < last && !stop; ++next) {", "for (; next < last; ++next) {"),
    # What both searches use.
    ("plugboard_climb_skips_the_last_letter", "search/common/climb.cc",
     "for (int b = a + 1; b < 26; ++b) {", "for (int b = a + 1; b < 25; ++b) {"),
    ("climb_no_restarts", "search/common/climb.cc",
     "for (int r = 0; r < restarts_ && best_score < goal; ++r) {",
     "for (int r = 0; r < 0 && best_score < goal; ++r) {"),
    ("climb_windows_end_at_a_word", "search/common/climb.cc",
     "std::uint64_t cover = here | here >> 1 | next << 63;",
     "std::uint64_t cover = here | here >> 1;"),
    ("climb_coincidence_forgets_a_row", "search/common/climb.cc",
     "_mm_sub_epi16(at(rows[6]), at(rows[7]))", "_mm_sub_epi16(at(rows[6]), at(rows[6]))"),
    ("climb_pairs_of_pairs_misread", "search/common/climb.cc",
     "table[i / 26] + table[i % 676]", "table[i / 26] + table[i % 26]"),
    ("climb_press_of_a_moved_partner_missed", "search/common/climb.cc",
     "c0[w] | c1[w] | c2[w] | c3[w] | a0[w] | a1[w] | a2[w] | a3[w]",
     "c0[w] | c1[w] | c2[w] | c3[w] | a0[w] | a1[w] | a2[w]"),
    ("real_text_twice_as_high", "search/common/language.cc",
     "return static_cast<int>(static_cast<double>(letters - 2) * per_triple);",
     "return static_cast<int>(static_cast<double>(letters - 2) * per_triple * 2);"),
    ("trigram_score_skips_the_first", "search/common/language.cc",
     "for (std::size_t i = 2; i < letters.size(); ++i)\n        total += table[(letters[i - 2]",
     "for (std::size_t i = 3; i < letters.size(); ++i)\n        total += table[(letters[i - 2]"),
    ("same_letters_kept_twice", "search/common/found_key.cc",
     "if (it->offset == key.offset && it->plain == key.plain) {",
     "if (it->offset == key.offset && it->key == key.key) {"),
    ("ties_to_the_larger_key", "search/common/found_key.cc",
     "return x.view() < y.view();", "return x.view() > y.view();"),
    ("one_key_more_than_top", "search/common/found_key.cc",
     "if (keys_.size() > top_)\n        keys_.pop_back();",
     "if (keys_.size() > top_ + 1)\n        keys_.pop_back();"),
    # The search from a crib.
    ("crib_equal_settings_kept_twice", "search/crib/settle.cc",
     "auto [place, fresh] = seen.try_emplace(std::move(offsets), out.keys.size());\n"
     "            if (fresh) {",
     "auto [place, fresh] = seen.try_emplace(std::move(offsets), out.keys.size());\n"
     "            if (fresh || true) {"),
    ("crib_equal_settings_to_the_larger_key", "search/crib/settle.cc",
     "if (format(mc) < format(kept))", "if (format(mc) > format(kept))"),
    ("crib_units_ranked_together", "search/crib/crib_search.cc",
     "return c.block / per_unit != from->block / per_unit;", "return false;"),
    # Not seen: a tree that no way fits still sends the search back at once, which alone keeps
    # the search for the trees' ways short on the tests' messages.
    ("crib_trees_in_fixed_order", "search/crib/settle.cc",
     "if (pick_fits.empty() || fits.size() < pick_fits.size()) {",
     "if (pick_fits.empty()) {"),
    ("schedule_left_never_moves", "search/crib/schedule.cc",
     "                             moved_left += left_moved;\n", ""),
    # Not seen: the start letter orders the menu's closing steps, which only changes the time.
    ("menu_first_part_start_kept", "search/crib/menu.cc",
     "if (best < 0 || cost < best) {", "if (best < 0) {"),
]

# Where a moved file is looked for.
SEARCH_DIRS = ["search", "include/zelvok/search"]
TESTS = (r"^(Search|Climb|Language|Checkpoint|CiphertextOnly|Menu|Schedule|Rows|Share|BestKeys"
         r"|Wheels)")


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


def check(source, chosen):
    """Says of each fault whose text is not in its file exactly once how often it is; the
    number of those."""
    bad = 0
    for name, path, original, planted in chosen:
        full = os.path.join(source, path)
        if not os.path.isfile(full):
            problem = "no such file"
        elif original == planted:
            problem = "plants the text it replaces"
        else:
            count = open(full).read().count(original)
            problem = None if count == 1 else f"text found {count} times"
        if problem:
            bad += 1
            print(f"{name:40} {path:40} {problem}")
    print(f"{len(chosen) - bad} of {len(chosen)} texts found once in their files")
    return bad


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("names", nargs="*", help="faults to plant (default: all)")
    parser.add_argument("--list", action="store_true", help="print the table and stop")
    parser.add_argument("--check", action="store_true",
                        help="check that each text is in its file once, and stop")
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
    if args.check:
        return 1 if check(source, chosen) else 0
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
