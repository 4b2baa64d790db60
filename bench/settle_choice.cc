// How often the crib search's settling of the turnovers a crib leaves open picks the true
// key's letters, scoring each choice by its letters alone or by its letters and the number of
// ring and window settings that give it.
//
//   settle_choice TEXT [--count=N] [--seed=S] [--notches]
//
// Messages of 150 to 260 letters of TEXT (normalised as messages are written) are enciphered
// with random keys; a 25-letter stretch at a random place stands for the crib. The choices are
// every middle and right window (with the rings that keep the crib's offsets) whose moves
// within the crib are those of the key; their decipherments under the key's plugboard are
// compared. --notches puts the middle or right window on or just before a notch in every
// other message. Run it on text outside the test messages, such as the language corpus:
//   cat /usr/share/games/fortunes/de/*.u8 > corpus.txt && build/settle_choice corpus.txt
#include "bench/messages.h"
#include "zelvok/cipher.h"
#include "zelvok/search/language.h"
#include "zelvok/search/wheels.h"
#include "zelvok/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace zelvok;
using namespace zelvok::search;

namespace {
// The middle and left offsets (window less ring) after each key press.
void offsets(const machine& m, std::size_t length, std::vector<int>& middle, std::vector<int>& left)
{
    middle.clear();
    left.clear();
    walk_windows(m.slot, m.position, length, [&](std::size_t, const auto& position, bool, bool) {
        middle.push_back(mod26(position[3] - m.ring[3]));
        left.push_back(mod26(position[2] - m.ring[2]));
    });
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEXT [--count=N] [--seed=S] [--notches]\n", argv[0]);
        return 2;
    }
    std::string text = bench::read_text(argv[1]);
    int count = std::atoi(bench::option(argc, argv, "--count", "3000"));
    std::mt19937 random(static_cast<unsigned>(std::atoi(bench::option(argc, argv, "--seed", "5"))));
    bool notches = bench::flag(argc, argv, "--notches");
    const language_model& de = *find_language("de");
    const double per_nat = de.trigram_per_nat_x1000 / 1000.0;
    if (text.size() < 400) {
        std::fprintf(stderr, "%s: too little text\n", argv[1]);
        return 1;
    }

    int open = 0, letters_right = 0, weighed_right = 0;
    for (int k = 0; k < count; ++k) {
        std::size_t length = 150 + random() % 111;
        std::string plain = text.substr(random() % (text.size() - length), length);
        machine key = start_machine;
        bench::random_wheels(key, random, notches && k % 2 == 1, k % 4 == 1, true);
        machine m = key;
        std::vector<std::uint8_t> cipher;
        std::string truth;
        for (char c : plain) {
            truth.push_back(static_cast<char>(c - 'A'));
            cipher.push_back(static_cast<std::uint8_t>(encipher_char(m, c) - 'A'));
        }
        std::size_t at = random() % (length - 25);
        std::vector<int> key_middle, key_left, middle, left;
        offsets(key, length, key_middle, key_left);
        // Every choice of middle and right window that the crib cannot tell from the key's,
        // with the number of settings that give each decipherment.
        std::map<std::string, int> choices;
        for (int wm = 0; wm < 26; ++wm)
            for (int wr = 0; wr < 26; ++wr) {
                machine x = key;
                x.position[3] = static_cast<std::uint8_t>(wm);
                x.position[4] = static_cast<std::uint8_t>(wr);
                x.ring[4] = static_cast<std::uint8_t>(mod26(key.ring[4] + wr - key.position[4]));
                x.ring[3] = 0;
                x.ring[2] = 0;
                offsets(x, length, middle, left);
                x.ring[3] = static_cast<std::uint8_t>(mod26(middle[at] - key_middle[at]));
                x.ring[2] = static_cast<std::uint8_t>(mod26(left[at] - key_left[at]));
                offsets(x, length, middle, left);
                bool fits = true;
                for (std::size_t j = at; j < at + 25 && fits; ++j)
                    fits = middle[j] == key_middle[j] && left[j] == key_left[j];
                if (!fits)
                    continue;
                std::string letters;
                for (std::uint8_t c : cipher)
                    letters.push_back(static_cast<char>(encipher_char(x, 'A' + c) - 'A'));
                ++choices[letters];
            }
        if (choices.size() < 2)
            continue;
        ++open;
        const std::string *by_letters = nullptr, *by_weight = nullptr;
        double best_letters = 0, best_weight = 0;
        for (const auto& [letters, settings] : choices) {
            double v =
                score(de, {reinterpret_cast<const std::uint8_t*>(letters.data()), letters.size()});
            double w = v + per_nat * std::log(settings);
            if (!by_letters || v > best_letters) {
                best_letters = v;
                by_letters = &letters;
            }
            if (!by_weight || w > best_weight) {
                best_weight = w;
                by_weight = &letters;
            }
        }
        letters_right += *by_letters == truth;
        weighed_right += *by_weight == truth;
    }
    std::printf("%d of %d messages leave more than one choice; the true letters chosen:\n", open,
                count);
    std::printf("  by the letters' score alone:            %d (%d wrong)\n", letters_right,
                open - letters_right);
    std::printf("  weighed by the settings that give them: %d (%d wrong)\n", weighed_right,
                open - weighed_right);
}
