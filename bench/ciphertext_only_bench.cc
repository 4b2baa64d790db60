// The search from the ciphertext alone on messages made from a text file, enciphered with
// random keys: found or not, time, states per second, and the first-pass rank of the true
// state.
//
//   ciphertext_only_bench TEXT [--case=rings|three|order] [--count=N] [--seed=S] [--jobs=N]
//                              [--min=150] [--max=300] [--ranks] [--from=K] [--garble=PERCENT]
//                              [--language=de|en] [--effort=N]
//                              [--diagnose | --diagnose-only | --tiers]
//
// TEXT holds the plaintext, which is normalised as messages are written (letters only, X for
// each gap between words). --case=rings searches windows and plugs (wheels and rings known);
// --case=three does so for keys of the three-rotor machine's setting (b with Beta or c with
// Gamma, at window A with ring 01), the greek window given: 17,576 start states;
// --case=order also the rings (reflector, greek rotor and rotor order known). --from=K makes
// the same messages but searches from the K-th on, to share a long run between sittings.
// --garble replaces that share of the ciphertext's letters by others, as a garbled reception
// does; found still means the key deciphers the message as sent. --diagnose tells, after each
// search, where the second pass stands on the true state: the first climb of every state of its
// unit, the true state's rank among them, what the climbs with many restarts reach from it, and
// what widening its first climb's board reaches; --diagnose-only does that alone, without the
// search. --tiers prints, without the search, the first-pass rank of the true state in its
// unit and whether its second-pass climb finds the board with each of some numbers of
// restarts, from which the restarts by rank can be weighed against what they cost, then
// whether it does with the restarts that the search gives a state of that rank, and in the
// last line in how many messages it does.
#include "bench/messages.h"
#include "search/ciphertext_only/ciphertext_only.h"
#include "search/ciphertext_only/unit.h"
#include "zelvok/cipher.h"
#include "zelvok/search/engine.h"
#include "zelvok/search/wheels.h"
#include "zelvok/settings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zelvok;
using namespace zelvok::search;

using bench::flag;
using bench::option;

namespace {
// Whether key deciphers cipher_text to plain.
bool deciphers(machine key, const std::string& cipher_text, const std::string& plain)
{
    std::string out;
    for (char c : cipher_text)
        out += static_cast<char>(encipher_char(key, c));
    return out == plain;
}

// The first-pass rank (0 = best) within its unit of the state that key starts in, or -1 when
// the key is not in the space of units.
long rank_of(unit_set& units, const machine& key)
{
    std::optional<key_place> place = place_of(units, key);
    if (!place)
        return -1;
    search_unit unit(units, place->unit);
    unit_worker w(units.model());
    letter_table board;
    candidate target{unit.first_pass(w, place->state, board), place->state};
    long rank = 0;
    for (std::uint32_t state = 0; state < unit.states(); ++state)
        if (ranks_before({unit.first_pass(w, state, board), state}, target))
            ++rank;
    return rank;
}

// Where the second pass loses the true state of key, or not: the first climb of every state of
// its unit (on threads), the true state's score and its rank among them, and what the polishing
// climb (many restarts from the first climb's board) and the leading climb reach from it; a
// board is right when it deciphers the message as sent (plain).
void diagnose(unit_set& units, const machine& key, const std::string& cipher_text,
              const std::string& plain, int jobs)
{
    std::optional<key_place> place = place_of(units, key);
    if (!place) {
        std::printf("\tdiagnosis: the key is not in the space\n");
        return;
    }
    search_unit unit(units, place->unit);
    std::vector<int> scores(unit.states());
    std::atomic<std::uint32_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back([&] {
            unit_worker w(units.model());
            for (std::uint32_t s; (s = next.fetch_add(1)) < unit.states();)
                scores[s] = unit.climb(w, s, unit.climber_of(w)).score;
        });
    for (auto& t : threads)
        t.join();
    auto right = [&](const scored_key& k) { return deciphers(k.key, cipher_text, plain); };
    unit_worker w(units.model());
    scored_key first = unit.climb(w, place->state, unit.climber_of(w));
    long rank = 0;
    for (std::uint32_t s = 0; s < unit.states(); ++s)
        if (scores[s] > first.score)
            ++rank;
    scored_key polished = unit.climb_from(w, place->state, first.key.plugboard, w.polish_climber);
    scored_key lead = unit.climb(w, place->state, w.first.lead_climber);
    scored_key truth = unit.climb_from(w, place->state, key.plugboard, w.polish_climber);
    unit.scramblers_of(w, place->state);
    int widened = 0;
    bool widened_right =
        deciphers(unit.key_of(place->state, w.polish_climber.widen(w.scramblers, units.cipher(),
                                                                   first.key.plugboard,
                                                                   units.space().locked, widened)),
                  cipher_text, plain);
    std::printf("\tdiagnosis: goal %d true %d; first climb %d %s rank %ld of %u (polished %zu); "
                "polished %d %s; lead %d %s; widened %d %s\n",
                real_text_score(units.model(), units.cipher().size()), truth.score, first.score,
                right(first) ? "right" : "wrong", rank, unit.states(),
                polish_of(unit.keep(), unit.whole()), polished.score,
                right(polished) ? "right" : "wrong", lead.score, right(lead) ? "right" : "wrong",
                widened, widened_right ? "right" : "wrong");
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: %s TEXT [--case=rings|three|order] [--count=N] [--seed=S] "
            "[--jobs=N] [--min=N] [--max=N] [--ranks [--rank-only]] "
            "[--key=KEY --cipher=TEXT] [--diagnose | --diagnose-only | --tiers] [--from=K] "
            "[--garble=PERCENT] [--language=de|en]\n",
            argv[0]);
        return 1;
    }
    std::string text = bench::read_text(argv[1]);
    std::string mode = option(argc, argv, "--case", "rings");
    int count = std::atoi(option(argc, argv, "--count", "20"));
    int from = std::max(1, std::atoi(option(argc, argv, "--from", "1")));
    unsigned seed = static_cast<unsigned>(std::atoi(option(argc, argv, "--seed", "1")));
    int jobs = std::atoi(option(argc, argv, "--jobs", "15"));
    int shortest = std::atoi(option(argc, argv, "--min", "150"));
    int longest = std::atoi(option(argc, argv, "--max", "300"));
    bool ranks = flag(argc, argv, "--ranks");
    const char* given_key = option(argc, argv, "--key", nullptr);
    const char* given_cipher = option(argc, argv, "--cipher", nullptr);
    double garble = std::atof(option(argc, argv, "--garble", "0"));
    int effort = std::clamp(std::atoi(option(argc, argv, "--effort", "1")), 1, most_effort);
    std::mt19937 random(seed);
    const language_model* language = find_language(option(argc, argv, "--language", "de"));
    if (!language) {
        std::fprintf(stderr, "%s: no such language\n", argv[0]);
        return 1;
    }
    const language_model& model = *language;

    std::printf("msg\tletters\tkey\tfound\tseconds\tstates/s\trank\n");
    int found_count = 0;
    double total_seconds = 0, worst = 0;
    int tiers_found = 0, tiers_count = 0, effort_found = 0;
    for (int k = 0; k < count; ++k) {
        machine key = start_machine;
        std::string cipher_text, plain;
        if (given_key) {
            key = *parse(given_key);
            cipher_text = given_cipher;
            machine m = key;
            for (char c : cipher_text)
                plain += static_cast<char>(encipher_char(m, c));
        } else {
            int length = shortest +
                         static_cast<int>(random() % static_cast<unsigned>(longest - shortest + 1));
            std::size_t start = random() % (text.size() - static_cast<std::size_t>(length));
            plain = text.substr(start, static_cast<std::size_t>(length));
            // Every other message starts with a window on a notch: the middle rotor's (a double
            // step at once) or the right rotor's.
            bench::random_wheels(key, random, k % 2 == 1, k % 4 == 1);
            if (mode == "three") {
                // The three-rotor machine's setting: b with Beta or c with Gamma at A, ring 01.
                key.slot[1] =
                    static_cast<std::uint8_t>(first_greek + key.slot[0] - first_reflector);
                key.ring[1] = 0;
                key.position[1] = 0;
            }
            std::vector<int> letters_left(26);
            for (int i = 0; i < 26; ++i)
                letters_left[static_cast<std::size_t>(i)] = i;
            std::shuffle(letters_left.begin(), letters_left.end(), random);
            for (int p = 0; p < 10; ++p) {
                int a = letters_left[static_cast<std::size_t>(2 * p)];
                int b = letters_left[static_cast<std::size_t>(2 * p + 1)];
                key.plugboard[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(b);
                key.plugboard[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(a);
            }
            machine m = key;
            for (char c : plain)
                cipher_text += static_cast<char>(encipher_char(m, c));
        }
        std::vector<std::uint8_t> cipher;
        for (char c : cipher_text)
            if (letter_index(c) >= 0)
                cipher.push_back(static_cast<std::uint8_t>(letter_index(c)));
        // Letters garbled in transmission: the search gets them, found is judged on the rest.
        // Without garbles nothing is drawn, so that a seed makes the messages it always made.
        for (auto& c : cipher)
            if (garble > 0 && random() % 10000 < garble * 100)
                c = static_cast<std::uint8_t>((c + 1 + random() % 25) % 26);

        ciphertext_space space;
        space.wheel_orders = {key.slot};
        for (int s = 0; s < 4; ++s) {
            space.rings[static_cast<std::size_t>(s)] =
                mode == "rings" || mode == "three" ? 1u << key.ring[static_cast<std::size_t>(s + 1)]
                                                   : (1u << 26) - 1;
            space.windows[static_cast<std::size_t>(s)] = (1u << 26) - 1;
        }
        if (mode == "three")
            space.windows[0] = 1u;
        if (k + 1 < from) {
            std::fprintf(stderr, "%d\t%zu\t%s\tnot searched\n", k + 1, cipher.size(),
                         format(key).c_str());
            continue;
        }
        long rank = -2;
        if (ranks) {
            unit_set units(model, space, cipher);
            auto r0 = std::chrono::steady_clock::now();
            rank = rank_of(units, key);
            std::fprintf(
                stderr, "first pass: %.1f us a state on one thread\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count() * 1e6 /
                    static_cast<double>(units.states_in(0)));
        }
        if (flag(argc, argv, "--tiers")) {
            unit_set units(model, space, cipher);
            long r = rank_of(units, key);
            std::optional<key_place> place = place_of(units, key);
            std::printf("%d\t%zu\trank %ld", k + 1, cipher.size(), r);
            if (place) {
                search_unit unit(units, place->unit);
                unit_worker w(units.model());
                for (int restarts : {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 100, 200}) {
                    plugboard_climber c(model, restarts, plugboard_climber::style::quick);
                    scored_key got = unit.climb(w, place->state, c);
                    std::printf("\t%d:%s", restarts,
                                deciphers(got.key, cipher_text, plain) ? "right" : "wrong");
                }
                // The climb that the search gives a state of that rank, if it climbs it.
                auto kept_rank = static_cast<std::size_t>(r);
                bool climbed = kept_rank < unit.climbed();
                bool right = climbed && deciphers(unit.climb_ranked(w, place->state, kept_rank).key,
                                                  cipher_text, plain);
                tiers_found += right;
                std::printf("\tsearch:%s", !climbed ? "unclimbed" : right ? "right" : "wrong");
                if (effort > 1 && climbed && !right) {
                    // The deeper climb that the second round of a run of that effort gives
                    // it, from its first climb's board, where nothing of its unit reads as
                    // real text.
                    unit_set harder(model, space, cipher, effort);
                    search_unit hard_unit(harder, place->unit);
                    unit_worker hw(model, harder.scale_of_round(1));
                    scored_key first = hard_unit.climb_ranked(hw, place->state, kept_rank);
                    scored_key deeper =
                        hard_unit.climb_from(hw, place->state, first.key.plugboard,
                                             hard_unit.deeper_climber_of(hw, kept_rank));
                    right = deciphers(deeper.key, cipher_text, plain);
                    effort_found += right;
                    std::printf("\teffort %d:%s", effort, right ? "right" : "wrong");
                }
            }
            ++tiers_count;
            std::printf("\n");
            std::fflush(stdout);
            continue;
        }
        best_keys best(1);
        ciphertext_only_search search(model, space, cipher, best, effort);
        if (flag(argc, argv, "--rank-only")) {
            std::printf("%d\t%zu\t%s\t-\t-\t-\t%ld\n", k + 1, cipher.size(), format(key).c_str(),
                        rank);
            continue;
        }
        if (flag(argc, argv, "--diagnose-only")) {
            unit_set units(model, space, cipher);
            std::printf("%d\t%zu\t%s\n", k + 1, cipher.size(), format(key).c_str());
            diagnose(units, key, cipher_text, plain, jobs);
            std::fflush(stdout);
            continue;
        }
        std::atomic<bool> stop{false};
        auto t0 = std::chrono::steady_clock::now();
        search.run(0, search.units(), jobs, stop);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bool found = !best.keys().empty() && deciphers(best.keys()[0].key, cipher_text, plain);
        found_count += found;
        total_seconds += seconds;
        worst = std::max(worst, seconds);
        double states = static_cast<double>(search.states_in_units(0, search.units()));
        std::printf("%d\t%zu\t%s\t%s\t%.1f\t%.0f\t%ld\n", k + 1, cipher.size(), format(key).c_str(),
                    found ? "yes" : "NO", seconds, states / seconds, rank);
        if (!best.keys().empty())
            std::printf("\tbest: %s %d\n", format(best.keys()[0].key).c_str(),
                        best.keys()[0].score);
        if (flag(argc, argv, "--diagnose")) {
            unit_set units(model, space, cipher);
            diagnose(units, key, cipher_text, plain, jobs);
        }
        std::fflush(stdout);
    }
    if (tiers_count > 0) {
        std::printf("the search's climb of the true state finds the board in %d of %d\n",
                    tiers_found, tiers_count);
        if (effort > 1)
            std::printf("its deeper climb at effort %d finds %d more\n", effort, effort_found);
        return 0;
    }
    int searched = std::max(count - from + 1, 0);
    std::printf("found %d of %d, mean %.1f s, worst %.1f s, %d threads\n", found_count, searched,
                searched > 0 ? total_seconds / searched : 0.0, worst, jobs);
    return 0;
}
