// The plugboard climb on its own: messages made from a text file, enciphered with random keys
// (ten plug pairs, random wheels), some letters garbled as in transmission, and climbed with
// every part of the key but the plugboard given. Found means that the climbed plugboard
// deciphers the ungarbled message to its plaintext. The last line holds the test for real text:
// how many of the boards that are not the true one pass it (with --wrong, which climbs at
// wrong windows, every board), and how many of the true boards do not. --widen widens
// each climbed board (plugboard_climber::widen) and times that apart. --quick climbs in the
// quick style (plugboard_climber::style), as the search without a crib does.
//
//   climb_bench TEXT [--count=N] [--length=L] [--garble=PERCENT] [--seed=S] [--language=de]
//                    [--restarts=R] [--quick] [--wrong] [--widen]
#include "bench/messages.h"
#include "zelvok/cipher.h"
#include "zelvok/search/climb.h"
#include "zelvok/settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace zelvok;
using namespace zelvok::search;
using bench::option;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s TEXT [--count=N] [--length=L] [--garble=PERCENT] [--seed=S] "
                     "[--language=de|en] [--restarts=R] [--quick] [--wrong] [--widen]\n",
                     argv[0]);
        return 1;
    }
    std::string text = bench::read_text(argv[1]);
    int count = std::atoi(option(argc, argv, "--count", "100"));
    auto length = static_cast<std::size_t>(std::atoi(option(argc, argv, "--length", "100")));
    double garble = std::atof(option(argc, argv, "--garble", "0"));
    unsigned seed = static_cast<unsigned>(std::atoi(option(argc, argv, "--seed", "1")));
    int restarts = std::atoi(option(argc, argv, "--restarts", "3"));
    const language_model* model = find_language(option(argc, argv, "--language", "de"));
    if (!model || text.size() <= length) {
        std::fprintf(stderr, "%s: no such language, or the text is too short\n", argv[0]);
        return 1;
    }
    std::mt19937 random(seed);
    plugboard_climber climber(*model, restarts,
                              bench::flag(argc, argv, "--quick")
                                  ? plugboard_climber::style::quick
                                  : plugboard_climber::style::steepest);
    int found = 0, passing = 0, truth_below = 0, best_wrong = 0;
    int bar = real_text_score(*model, length);
    bool wrong = bench::flag(argc, argv, "--wrong");
    bool widen = bench::flag(argc, argv, "--widen");
    double seconds = 0, widen_seconds = 0;
    for (int k = 0; k < count; ++k) {
        machine key = start_machine;
        bench::random_wheels(key, random, k % 2 == 1, k % 4 == 1, true);
        bench::random_plugs(key, random, 10);
        std::string plain = text.substr(random() % (text.size() - length), length);
        std::vector<std::uint8_t> cipher, clean;
        machine m = key;
        for (char c : plain)
            clean.push_back(static_cast<std::uint8_t>(encipher_char(m, c) - 'A'));
        cipher = clean;
        for (auto& c : cipher)
            if (random() % 10000 < garble * 100)
                c = static_cast<std::uint8_t>((c + 1 + random() % 25) % 26);
        machine wheels = key;
        wheels.plugboard = identity_board();
        if (wrong)
            for (std::size_t s = 1; s < 5; ++s)
                wheels.position[s] = static_cast<std::uint8_t>(random() % 26);
        std::vector<letter_table> scramblers;
        auto position = wheels.position;
        for (std::size_t i = 0; i < length; ++i) {
            step_rotors(wheels, position);
            scramblers.push_back(scrambler(wheels, position));
        }
        auto t0 = std::chrono::steady_clock::now();
        int score = 0;
        letter_table board = climber.climb(scramblers, cipher, identity_board(), 0, score);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (widen) {
            auto w0 = std::chrono::steady_clock::now();
            board = climber.widen(scramblers, cipher, board, 0, score);
            widen_seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        }
        std::vector<std::uint8_t> out(length);
        plugboard_climber::decipher(scramblers, clean, board, out);
        std::size_t right = 0;
        for (std::size_t i = 0; i < length; ++i)
            right += out[i] == plain[i] - 'A';
        found += right == length;
        std::vector<std::uint8_t> read(length), t(length);
        plugboard_climber::decipher(scramblers, cipher, board, read);
        plugboard_climber::decipher(scramblers, cipher, key.plugboard, t);
        int truth = zelvok::search::score(*model, t);
        // A climb that is not the true board but reads as real text (on triples or on runs of
        // four) is a false pass; a true board that does not, a message that the test misses.
        if (right != length) {
            passing += reads_as_real_text(*model, read, score, 0);
            best_wrong = std::max(best_wrong, score);
        }
        truth_below += !reads_as_real_text(*model, t, truth, 0);
        std::printf("%d\t%s\t%zu/%zu\t%d\t%d\n", k + 1, right == length ? "yes" : "no", right,
                    length, score, truth);
    }
    auto per_triple = [&](int s) { return length > 2 ? s / static_cast<double>(length - 2) : 0.0; };
    std::printf("real-text bar %d (%.1f a triple), %d on runs of four: %d of %d wrong boards read "
                "as real text, the best %.1f a triple",
                bar, per_triple(bar), real_text_quadgram_score(*model, length), passing,
                count - found, per_triple(best_wrong));
    if (!wrong)
        std::printf("; %d of %d true boards do not", truth_below, count);
    std::printf("\n");
    std::printf("found %d of %d at %zu letters, %.1f%% garbled: %.2f ms a climb", found, count,
                length, garble, 1000 * seconds / count);
    if (widen)
        std::printf(", %.2f ms a widening", 1000 * widen_seconds / count);
    std::printf("\n");
    return 0;
}
