#include "search/ciphertext_only_run.h"

#include "search/checkpoint.h"
#include "search/end_progress.h"
#include "zelvok/cipher.h"
#include "zelvok/settings.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace zelvok::search {
namespace {
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int signal) { interrupted = signal; }

std::string duration(double seconds)
{
    char text[48];
    auto s = static_cast<long long>(seconds + 0.5);
    if (s >= 100 * 86400)
        std::snprintf(text, sizeof text, "%.3g days", seconds / 86400);
    else if (s >= 86400)
        std::snprintf(text, sizeof text, "%lldd %lld:%02lld:%02lld", s / 86400, s / 3600 % 24,
                      s / 60 % 60, s % 60);
    else if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

void error(const char* what, const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "zelvok-search: %s %s: %s\n", what, path.c_str(), why.c_str());
}

std::string decipherment(machine key, const std::vector<std::uint8_t>& cipher)
{
    std::string out;
    for (std::uint8_t c : cipher)
        out += static_cast<char>(encipher_char(key, 'A' + c));
    return out;
}
}  // namespace

ciphertext_space ciphertext_space_of(const key_space& known)
{
    ciphertext_space space;
    space.wheel_orders = wheel_orders(known);
    constexpr std::uint32_t every = (1u << 26) - 1;
    for (std::size_t i = 0; i < space.rings.size(); ++i) {
        space.rings[i] = known.rings[i] == unknown ? every : 1u << known.rings[i];
        space.windows[i] = known.windows[i] == unknown ? every : 1u << known.windows[i];
    }
    space.plugs = known.plugs;
    space.locked = known.plugged;
    return space;
}

std::uint64_t arguments_digest(const ciphertext_only_request& r)
{
    std::string text = "ciphertext-only 1 ";
    text += r.language ? r.language->code : "?";
    char line[96];
    std::snprintf(line, sizeof line, " top %zu part %d/%d locked %08x ", r.top, r.part, r.parts,
                  r.space.locked);
    text += line;
    for (std::uint8_t p : r.space.plugs)
        text += static_cast<char>('A' + p);
    for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof line, " %08x %08x", r.space.rings[static_cast<std::size_t>(i)],
                      r.space.windows[static_cast<std::size_t>(i)]);
        text += line;
    }
    for (const auto& order : r.space.wheel_orders)
        for (std::uint8_t w : order)
            text += static_cast<char>('a' + w);
    text += ' ';
    for (std::uint8_t c : r.cipher)
        text += static_cast<char>('A' + c);
    return digest(text);
}

std::pair<std::uint64_t, std::uint64_t> share_of(std::uint64_t units, int part, int parts)
{
    // units * k / parts, exactly, without the product: the remainder's share stays small.
    auto n = static_cast<std::uint64_t>(parts);
    auto bound = [&](int k) {
        auto kk = static_cast<std::uint64_t>(k);
        return units / n * kk + units % n * kk / n;
    };
    return {bound(part - 1), bound(part)};
}

int run_ciphertext_only(const ciphertext_only_request& r)
{
    ciphertext_only_search search(*r.language, r.space, r.cipher, r.top);
    auto share = share_of(search.units(), r.part, r.parts);
    std::uint64_t first = share.first, last = share.second;
    int jobs = std::max(r.jobs, 1);

    if (r.estimate) {
        std::uint64_t states = search.states_in_units(first, last);
        std::uint64_t climbs = search.climbs_in_units(first, last);
        double per_state = 0, per_climb = 0;
        if (first < last)
            search.sample(first, 2.0, per_state, per_climb);
        double seconds =
            (static_cast<double>(states) * per_state + static_cast<double>(climbs) * per_climb) /
            jobs;
        std::printf("%" PRIu64 " start states in %" PRIu64 " units (a wheel order and a greek "
                    "offset each, of %zu wheel orders), %" PRIu64 " plugboard climbs at most\n",
                    states, last - first, r.space.wheel_orders.size(), climbs);
        std::printf("%.3g states and %.3g climbs per second per thread: about %s on %d "
                    "threads\n",
                    per_state > 0 ? 1 / per_state : 0.0, per_climb > 0 ? 1 / per_climb : 0.0,
                    duration(seconds).c_str(), jobs);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    if (first == last) {
        std::fprintf(stderr,
                     "zelvok-search: share %d/%d is empty: --part=K/N takes N up to %" PRIu64
                     " here\n",
                     r.part, r.parts, search.units());
        return 2;
    }

    checkpoint state;
    state.arguments = arguments_digest(r);
    state.next_unit = first;
    state_file file;
    if (!r.state_path.empty()) {
        std::string why;
        switch (file.open(r.state_path, state.arguments, state, why)) {
        case load_result::refused:
            error("refusing state file", r.state_path, why);
            return 1;
        case load_result::unwritable:
            error("cannot write state file", r.state_path, why);
            return 1;
        case load_result::loaded:
            if (state.next_unit < first || state.next_unit > last) {
                error("refusing state file", r.state_path, "its unit lies outside the share");
                return 1;
            }
            for (const scored_key& k : state.found)
                search.add_found(k);
            // Written again at once, so that a file that cannot be replaced is known now.
            if (!file.save(state, why)) {
                error("cannot write state file", r.state_path, why);
                return 1;
            }
            break;
        case load_result::absent:
            break;
        }
    }

    catch_ending_signals(on_interrupt);

    std::atomic<bool> stop{false}, finished{false};
    std::atomic<std::uint64_t> tested{0};
    // The share's states, of which a resumed run did some before.
    std::uint64_t total = search.states_in_units(first, last);
    std::uint64_t before = search.states_in_units(first, state.next_unit);
    using clock = std::chrono::steady_clock;
    auto saved_at = clock::now();
    // Why the last save failed, empty when it did not; a failure is told on the main thread,
    // which owns standard error while the progress line is shown.
    std::mutex failure_lock;
    std::string failure, untold;
    std::uint64_t next = state.next_unit;
    auto save = [&](std::uint64_t unit) {
        if (r.state_path.empty())
            return;
        state.next_unit = unit;
        state.found = search.best();
        std::string why;
        bool saved = file.save(state, why);
        std::lock_guard<std::mutex> hold(failure_lock);
        failure = saved ? std::string() : why;
        if (!saved && unit != last)
            untold = why;
        saved_at = clock::now();
    };
    auto tell_failure = [&](bool& shown) {
        std::lock_guard<std::mutex> hold(failure_lock);
        if (untold.empty())
            return;
        if (shown)
            std::fputs("\r\033[K", stderr);
        shown = false;
        error("cannot write state file", r.state_path, untold + " (the search goes on)");
        untold.clear();
    };
    std::thread runner([&] {
        next = search.run(
            state.next_unit, last, jobs, stop,
            [&](std::uint64_t unit) {
                // At most once a minute, and at the end.
                if (unit == last || clock::now() - saved_at >= std::chrono::seconds(60))
                    save(unit);
            },
            [&](std::uint64_t states) { tested += states; });
        finished = true;
    });

    bool show = !r.quiet && isatty(STDERR_FILENO);
    bool shown = false;
    auto start = clock::now();
    double shown_at = 0;
    while (!finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (interrupted)
            stop = true;
        tell_failure(shown);
        double seconds = std::chrono::duration<double>(clock::now() - start).count();
        if (show && !finished && seconds - shown_at >= 0.25) {
            std::uint64_t done = tested.load();
            double share = total ? static_cast<double>(std::min(before + done, total)) /
                                       static_cast<double>(total)
                                 : 1.0;
            double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
            std::string left =
                rate > 0 && done > 0
                    ? duration(static_cast<double>(total - std::min(before + done, total)) / rate)
                    : "?";
            std::fprintf(stderr, "\r%5.1f%%  %.3g states/s  %s left\033[K", 100 * share, rate,
                         left.c_str());
            std::fflush(stderr);
            shown = true;
            shown_at = seconds;
        }
    }
    runner.join();

    end_progress(shown);
    tell_failure(shown);
    if (next < last) {
        save(next);
        if (!failure.empty())
            error("cannot write state file", r.state_path,
                  failure + " (it holds the state saved before)");
        return 128 + interrupted;
    }
    // The keys are the run's result, which a lost state file does not change.
    if (!failure.empty())
        error("cannot write state file", r.state_path,
              failure + " (the search is complete and its keys are printed)");
    for (const scored_key& k : search.best())
        std::printf("%s\t-\t%d\t%s\n", format(k.key).c_str(), k.score,
                    decipherment(k.key, r.cipher).c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("zelvok-search: cannot write standard output\n", stderr);
        return 1;
    }
    return search.best().empty() ? 2 : 0;
}
}  // namespace zelvok::search
