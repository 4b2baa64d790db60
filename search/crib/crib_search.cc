#include "crib_search.h"

#include "zelvok/cipher.h"
#include "zelvok/search/climb.h"
#include "zelvok/search/wheels.h"
#include "zelvok/settings.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_map>

namespace zelvok::search {
namespace {
constexpr std::size_t schedule_key(int right, int middle)
{
    return static_cast<std::size_t>(right * 8 + middle);
}

// The offsets (window less ring) that a wheel can show at the crib's first letter: one when its
// ring and window are both known and it cannot move before the crib, a few when it can, all
// 26 otherwise.
std::vector<std::uint8_t> allowed_offsets(int ring, int window, int moves_before)
{
    std::vector<std::uint8_t> out;
    for (int d = 0; d < 26; ++d) {
        bool fits = ring == unknown || window == unknown;
        for (int s = 0; s <= moves_before && !fits; ++s)
            fits = mod26(window + s - ring) == d;
        if (fits)
            out.push_back(static_cast<std::uint8_t>(d));
    }
    return out;
}

// A state that passed the full check, with what ranks it before its key is settled.
struct candidate {
    int rough = 0;             // language score near the crib, under the implied partners
    std::uint64_t seq = 0;     // the state's place in the space: ties go to the earlier
    std::uint32_t offset = 0;  // index into crib_space::offsets
    std::uint32_t order = 0;   // index into crib_space::orders
    std::uint8_t greek = 0, left = 0, middle = 0, right = 0;
    std::uint16_t schedule = 0;
    partial_board board{};
};

bool ranks_before(const candidate& a, const candidate& b)
{
    return a.rough != b.rough ? a.rough > b.rough : a.seq < b.seq;
}

// The best `keep` candidates seen, as a heap with the worst on top.
class candidate_pool {
public:
    explicit candidate_pool(std::size_t keep) : keep_(keep) {}
    void offer(const candidate& c)
    {
        if (pool_.size() == keep_ && !ranks_before(c, pool_.front()))
            return;
        pool_.push_back(c);
        std::push_heap(pool_.begin(), pool_.end(), ranks_before);
        if (pool_.size() > keep_) {
            std::pop_heap(pool_.begin(), pool_.end(), ranks_before);
            pool_.pop_back();
        }
    }
    std::vector<candidate>& items() { return pool_; }

private:
    std::size_t keep_;
    std::vector<candidate> pool_;
};

// One thread's tables and buffers.
struct worker {
    worker(const crib_space& s, candidate_pool& shared, std::mutex& lock)
        : space(s), pool(shared), pool_lock(lock)
    {
    }

    const crib_space& space;
    // The best states of every thread, in one pool so that memory does not grow with the
    // threads; each offer takes the lock.
    candidate_pool& pool;
    std::mutex& pool_lock;
    menu_test test = best_menu_test();
    pairing_rows rows;
    std::vector<survivor> survivors;
    std::vector<std::uint16_t> which;
    std::vector<partial_board> boards;
    std::vector<letter_table> pairings;
    std::vector<std::uint8_t> letters;
    std::vector<const std::uint8_t*> window;
    // The compiled menu of the last block's offset and rotors.
    std::uint64_t program_key = ~std::uint64_t{0};
    menu_program program;

    void run_block(std::uint64_t block);
    // The language score near the crib: with the implied partners alone, or after a quick
    // climb of the free letters.
    int rough_score(const candidate& c, const schedule& s, std::size_t at, bool climb);
    // Gives the candidate its climbed rough score, building the rows of its block.
    void rank(candidate& c);
    std::array<int, 3> rows_for{-1, -1, -1};  // order, greek and left offsets of the rows
};

letter_table row_letters(const std::array<std::uint8_t, 32>& row)
{
    letter_table t;
    std::copy_n(row.begin(), t.size(), t.begin());
    return t;
}

int worker::rough_score(const candidate& c, const schedule& s, std::size_t at, bool climb)
{
    // The crib and some letters either side, as many for every offset. Outside the crib the
    // middle rotor moves once a turn of the right rotor: where, the crib tells when it moves
    // within it; otherwise each place is tried and the one that reads best under the implied
    // partners is kept. The letters the crib leaves free then get a quick climb, since the
    // implied partners alone read too little like text to rank the states.
    constexpr std::size_t reach = 40;
    const auto& cipher = space.request.cipher;
    const wheel_order& order = space.orders[c.order];
    int period = std::popcount(rotor_catalogue[order[4]].notch_bits) == 2 ? 13 : 26;
    std::size_t n = s.middle.size();
    std::size_t span = std::min(cipher.size(), n + 2 * reach);
    std::size_t first = std::min(at > reach ? at - reach : 0, cipher.size() - span);
    int step_in_crib = -1;
    for (std::size_t j = 1; j < n && step_in_crib < 0; ++j)
        if (s.middle[j] != s.middle[j - 1])
            step_in_crib = static_cast<int>(j);
    std::vector<int> phases;
    if (step_in_crib >= 0)
        phases.push_back(step_in_crib);
    else
        for (int p = static_cast<int>(n); p <= period; ++p)
            phases.push_back(p);
    auto fill = [&](int phase) {
        window.clear();
        for (std::size_t t = first; t < first + span; ++t) {
            auto rel = static_cast<int>(t) - static_cast<int>(at);
            int ls = 0, ms = 0;
            if (rel >= 0 && rel < static_cast<int>(n)) {
                ls = s.left[static_cast<std::size_t>(rel)];
                ms = s.middle[static_cast<std::size_t>(rel)];
            } else if (rel >= static_cast<int>(n)) {
                ls = s.left[n - 1];
                ms = s.middle[n - 1];
                // Moves after the crib: at phase + k * period, past its last letter.
                for (int q = phase; q <= rel; q += period)
                    ms += q >= static_cast<int>(n);
            } else {
                for (int q = phase - period; q > rel; q -= period)
                    ms -= 1;
            }
            int dr = mod26(c.right + rel);
            window.push_back(rows.rows[rows.index(ls, mod26(c.middle + ms), dr)].data());
        }
    };
    letters.resize(span);
    auto evaluate = [&](const letter_table& board) {
        for (std::size_t t = 0; t < span; ++t)
            letters[t] = board[window[t][board[cipher[first + t]]]];
        return score(*space.request.language, letters);
    };
    letter_table board = c.board.board;
    int best = 0, best_phase = phases[0];
    for (int phase : phases) {
        fill(phase);
        if (int v = evaluate(board); phase == phases[0] || v > best) {
            best = v;
            best_phase = phase;
        }
    }
    if (!climb)
        return best;
    fill(best_phase);
    for (int pass = 0; pass < 3; ++pass) {
        bool better = false;
        for (std::uint8_t a = 0; a < 26; ++a) {
            if (c.board.fixed >> a & 1u)
                continue;
            for (std::uint8_t b = static_cast<std::uint8_t>(a + 1); b < 26; ++b) {
                if (c.board.fixed >> b & 1u)
                    continue;
                letter_table next = board;
                std::uint8_t pa = next[a], pb = next[b];
                next[pa] = pa;
                next[pb] = pb;
                if (pa != b) {
                    next[a] = b;
                    next[b] = a;
                }
                if (int v = evaluate(next); v > best) {
                    best = v;
                    board = next;
                    better = true;
                }
            }
        }
        if (!better)
            break;
    }
    return best;
}

void worker::run_block(std::uint64_t block)
{
    const crib_request& rq = space.request;
    std::uint64_t li = block % space.lefts.size();
    std::uint64_t rest = block / space.lefts.size();
    std::uint64_t gi = rest % space.greeks.size();
    rest /= space.greeks.size();
    std::uint64_t oi = rest % space.orders.size();
    std::uint64_t at_i = rest / space.orders.size();
    const wheel_order& order = space.orders[oi];
    const auto& scheds = space.schedules[schedule_key(order[4], order[3])];
    const menu& m = space.menus[at_i];
    std::size_t at = static_cast<std::size_t>(space.offsets[at_i]);
    std::uint64_t key = at_i * 64 + schedule_key(order[4], order[3]);
    int most_middle = 0, most_left = 0;
    for (const schedule& s : scheds) {
        most_middle = std::max<int>(most_middle, s.middle.back());
        most_left = std::max<int>(most_left, s.left.back());
    }
    rows.middles = 26 + most_middle;
    rows.lefts = 1 + most_left;
    if (key != program_key) {
        program = compile_menu(m, scheds, rows.middles, rq.space.plugs, rq.space.locked);
        program_key = key;
    }
    int greek = space.greeks[gi], left = space.lefts[li];
    build_rows(rows, order, greek, left);
    rows_for = {static_cast<int>(oi), greek, left};
    pairings.resize(m.plain.size());
    for (std::uint8_t dm : space.middles)
        for (std::uint8_t dr : space.rights) {
            survivors.clear();
            test(program, rows, dm, dr, space.schedules_for(at_i, order, dm, dr, which), survivors);
            for (const survivor& sv : survivors) {
                const schedule& s = scheds[sv.schedule];
                for (std::size_t j = 0; j < pairings.size(); ++j)
                    pairings[j] = row_letters(rows.rows[rows.index(
                        s.left[j], dm + s.middle[j], static_cast<int>((dr + j) % 26))]);
                boards.clear();
                check_survivor(m, pairings, sv, rq.space.plugs, rq.space.locked, boards);
                for (std::size_t b = 0; b < boards.size() && b < 16; ++b) {
                    candidate c;
                    c.seq = ((block * 676 + dm * 26u + dr) * 1024 + sv.schedule) * 16 + b;
                    c.offset = static_cast<std::uint32_t>(at_i);
                    c.order = static_cast<std::uint32_t>(oi);
                    c.greek = static_cast<std::uint8_t>(greek);
                    c.left = static_cast<std::uint8_t>(left);
                    c.middle = dm;
                    c.right = dr;
                    c.schedule = sv.schedule;
                    c.board = boards[b];
                    c.rough = rough_score(c, s, at, false);
                    std::lock_guard<std::mutex> hold(pool_lock);
                    pool.offer(c);
                }
            }
        }
}

void worker::rank(candidate& c)
{
    const wheel_order& order = space.orders[c.order];
    const auto& scheds = space.schedules[schedule_key(order[4], order[3])];
    if (rows_for != std::array<int, 3>{static_cast<int>(c.order), c.greek, c.left}) {
        int most_middle = 0, most_left = 0;
        for (const schedule& s : scheds) {
            most_middle = std::max<int>(most_middle, s.middle.back());
            most_left = std::max<int>(most_left, s.left.back());
        }
        rows.middles = 26 + most_middle;
        rows.lefts = 1 + most_left;
        build_rows(rows, order, c.greek, c.left);
        rows_for = {static_cast<int>(c.order), c.greek, c.left};
    }
    c.rough =
        rough_score(c, scheds[c.schedule], static_cast<std::size_t>(space.offsets[c.offset]), true);
}

// The scramblers of a whole message from a setting, one per key press.
void message_pairings(const machine& m, std::size_t length, std::vector<letter_table>& out)
{
    out.resize(length);
    auto position = m.position;
    for (std::size_t t = 0; t < length; ++t) {
        step_rotors(m, position);
        out[t] = scrambler(m, position);
    }
}

void decipher(const std::vector<letter_table>& pairings, std::span<const std::uint8_t> cipher,
              const letter_table& board, std::vector<std::uint8_t>& plain)
{
    plain.resize(cipher.size());
    for (std::size_t t = 0; t < cipher.size(); ++t)
        plain[t] = board[pairings[t][board[cipher[t]]]];
}

// The climbed board with the partners that a partial board adds to base's taken over: the
// letters it fixes leave their old partners free.
letter_table over(const letter_table& climbed, const partial_board& add, std::uint32_t base)
{
    std::uint32_t added = add.fixed & ~base;
    letter_table merged = climbed;
    for (std::uint8_t x = 0; x < 26; ++x)
        if (added >> x & 1u) {
            merged[merged[x]] = merged[x];
            merged[x] = x;
        }
    for (std::uint8_t x = 0; x < 26; ++x)
        if (added >> x & 1u) {
            std::uint8_t y = add.board[x];
            merged[merged[y]] = merged[y];
            merged[x] = y;
            merged[y] = x;
        }
    return merged;
}

// Settles what the crib leaves open: the windows of the right and middle rotors where they
// decide the turnovers outside the crib, the rings and windows of the greek and left rotors,
// and the letters the crib leaves unplugged. Nothing when no setting fits the state.
std::optional<found_key> settle(const crib_space& space, const candidate& c)
{
    const crib_request& rq = space.request;
    const known_parts& ks = space.known;
    const wheel_order& order = space.orders[c.order];
    const schedule& s = space.schedules[schedule_key(order[4], order[3])][c.schedule];
    auto at = static_cast<std::size_t>(space.offsets[c.offset]);
    std::size_t length = rq.cipher.size(), n = s.middle.size();
    std::uint32_t right_notches = rotor_catalogue[order[4]].notch_bits;
    std::uint32_t middle_notches = rotor_catalogue[order[3]].notch_bits;

    // Settings that give the same offsets at every key press give the same letters: one of
    // each, the first found, and how many settings give it.
    std::unordered_map<std::string, std::size_t> seen;
    std::vector<machine> choices;
    std::vector<int> settings_of;
    std::vector<std::uint8_t> middle_at(length), left_moves(length), middle_moves(length);
    for (int wr = 0; wr < 26; ++wr) {
        if (ks.windows[3] != unknown && ks.windows[3] != wr)
            continue;
        for (int wm = 0; wm < 26; ++wm) {
            if (ks.windows[2] != unknown && ks.windows[2] != wm)
                continue;
            int r = wr, mid = wm, ml = 0, mm = 0;
            for (std::size_t t = 0; t < length; ++t) {
                bool left = (middle_notches >> mid & 1u) != 0;
                bool moves = (right_notches >> r & 1u) != 0 || left;
                ml += left;
                if (moves) {
                    mid = (mid + 1) % 26;
                    ++mm;
                }
                r = (r + 1) % 26;
                middle_at[t] = static_cast<std::uint8_t>(mid);
                left_moves[t] = static_cast<std::uint8_t>(ml);
                middle_moves[t] = static_cast<std::uint8_t>(mm);
            }
            bool fits = true;
            for (std::size_t j = 0; j < n && fits; ++j)
                fits = middle_moves[at + j] - middle_moves[at] == s.middle[j] &&
                       left_moves[at + j] - left_moves[at] == s.left[j];
            int ring_r = mod26(wr + static_cast<int>(at) + 1 - c.right);
            int ring_m = mod26(middle_at[at] - c.middle);
            fits = fits && (ks.rings[3] == unknown || ks.rings[3] == ring_r) &&
                   (ks.rings[2] == unknown || ks.rings[2] == ring_m);
            int before = left_moves[at];
            int ring_l = ks.rings[1], wl = ks.windows[1];
            if (ring_l != unknown) {
                int w = mod26(ring_l + c.left - before);
                fits = fits && (wl == unknown || wl == w);
                wl = w;
            } else if (wl != unknown) {
                ring_l = mod26(wl + before - c.left);
            } else {
                ring_l = 0;
                wl = mod26(c.left - before);
            }
            int ring_g = ks.rings[0], wg = ks.windows[0];
            if (ring_g != unknown) {
                fits = fits && (wg == unknown || wg == mod26(ring_g + c.greek));
                wg = mod26(ring_g + c.greek);
            } else if (wg != unknown) {
                ring_g = mod26(wg - c.greek);
            } else {
                ring_g = 0;
                wg = c.greek;
            }
            if (!fits)
                continue;
            std::string offsets(2 * length, '\0');
            for (std::size_t t = 0; t < length; ++t) {
                offsets[t] = static_cast<char>(mod26(middle_at[t] - ring_m));
                offsets[length + t] = static_cast<char>(left_moves[t] - before);
            }
            auto [place, fresh] = seen.try_emplace(std::move(offsets), choices.size());
            if (!fresh) {
                ++settings_of[place->second];
                // Of equal settings the one with the first key text, rings 01 where they can.
                machine& kept = choices[place->second];
                machine mc = kept;
                mc.ring = {0, static_cast<std::uint8_t>(ring_g), static_cast<std::uint8_t>(ring_l),
                           static_cast<std::uint8_t>(ring_m), static_cast<std::uint8_t>(ring_r)};
                mc.position = {0, static_cast<std::uint8_t>(wg), static_cast<std::uint8_t>(wl),
                               static_cast<std::uint8_t>(wm), static_cast<std::uint8_t>(wr)};
                if (format(mc) < format(kept))
                    kept = mc;
                continue;
            }
            machine mc;
            mc.slot = order;
            mc.ring = {0, static_cast<std::uint8_t>(ring_g), static_cast<std::uint8_t>(ring_l),
                       static_cast<std::uint8_t>(ring_m), static_cast<std::uint8_t>(ring_r)};
            mc.position = {0, static_cast<std::uint8_t>(wg), static_cast<std::uint8_t>(wl),
                           static_cast<std::uint8_t>(wm), static_cast<std::uint8_t>(wr)};
            mc.plugboard = c.board.board;
            choices.push_back(mc);
            settings_of.push_back(1);
        }
    }
    if (choices.empty())
        return std::nullopt;

    std::vector<std::vector<letter_table>> pairings(choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i)
        message_pairings(choices[i], length, pairings[i]);
    std::vector<std::uint8_t> plain;
    // The choices often differ in a few letters only, where a turnover falls near an end of the
    // message; the letters' score alone then decides on little evidence. Each choice counts
    // with the likelihood of its letters times the number of settings that give it (every
    // ring and window equally likely), the two as trigram units: the choice that more keys
    // give wins unless the letters speak against it.
    double per_nat = rq.language->trigram_per_nat_x1000 / 1000.0;
    auto best_choice = [&](const letter_table& board) {
        std::size_t best = 0;
        double best_score = 0;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            decipher(pairings[i], rq.cipher, board, plain);
            double v = score(*rq.language, plain) + per_nat * std::log(settings_of[i]);
            if (i == 0 || v > best_score) {
                best = i;
                best_score = v;
            }
        }
        return best;
    };
    letter_table board = c.board.board;
    std::size_t chosen = best_choice(board);
    int climbed = 0;
    board =
        climb_plugboard(*rq.language, pairings[chosen], rq.cipher, board, c.board.fixed, climbed);
    // Crib letters in groups without a loop may fit more than one way. Each way is scored
    // over the climbed plugboard; the ways that fit together are taken best first, and the
    // climb goes on around them. Twice, the second time from the better plugboard.
    const auto& trees = space.menus[c.offset].trees;
    partial_board fixed = c.board;
    if (!trees.empty()) {
        auto crib_pairings = std::span(pairings[chosen]).subspan(at, n);
        for (int round = 0; round < 2; ++round) {
            std::vector<std::vector<std::pair<int, std::uint8_t>>> ways(trees.size());
            for (std::size_t k = 0; k < trees.size(); ++k) {
                for (std::uint8_t h = 0; h < 26; ++h) {
                    partial_board next = c.board;
                    if (!follow_part(next, trees[k], h, crib_pairings))
                        continue;
                    letter_table merged = over(board, next, c.board.fixed);
                    decipher(pairings[chosen], rq.cipher, merged, plain);
                    ways[k].push_back({score(*rq.language, plain), h});
                }
                std::stable_sort(ways[k].begin(), ways[k].end(),
                                 [](const auto& a, const auto& b) { return a.first > b.first; });
            }
            int budget = 20000;
            std::optional<partial_board> taken;
            auto pick = [&](auto& self, std::size_t k, const partial_board& so_far) -> bool {
                if (k == trees.size()) {
                    taken = so_far;
                    return true;
                }
                for (const auto& [v, h] : ways[k]) {
                    if (--budget < 0)
                        return false;
                    partial_board next = so_far;
                    if (follow_part(next, trees[k], h, crib_pairings) && self(self, k + 1, next))
                        return true;
                }
                return false;
            };
            if (!pick(pick, 0, c.board))
                return std::nullopt;
            fixed = *taken;
            board = climb_plugboard(*rq.language, pairings[chosen], rq.cipher,
                                    over(board, fixed, c.board.fixed), fixed.fixed, climbed);
        }
    }
    if (std::size_t again = best_choice(board); again != chosen) {
        chosen = again;
        board =
            climb_plugboard(*rq.language, pairings[chosen], rq.cipher, board, fixed.fixed, climbed);
    }
    machine mc = choices[chosen];
    mc.plugboard = board;
    decipher(pairings[chosen], rq.cipher, board, plain);
    found_key k;
    k.key = mc;
    k.offset = static_cast<int>(at);
    k.score = score(*rq.language, plain);
    for (std::uint8_t x : plain)
        k.plain += static_cast<char>('A' + x);
    return k;
}

std::size_t pool_size(std::size_t top) { return std::max<std::size_t>(256, 4 * top); }

// Runs work(i) for i in [0, count) on the request's threads, each index once.
template <typename Work> void in_threads(int jobs, std::uint64_t count, Work&& work)
{
    std::atomic<std::uint64_t> next{0};
    auto loop = [&](int thread) {
        for (std::uint64_t i = next++; i < count; i = next++)
            work(thread, i);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t)
        threads.emplace_back(loop, t);
    loop(0);
    for (std::thread& t : threads)
        t.join();
}
}  // namespace

std::vector<int> crib_offsets(std::span<const std::uint8_t> cipher,
                              std::span<const std::uint8_t> crib, int at)
{
    std::vector<int> out;
    if (crib.size() > cipher.size())
        return out;
    for (std::size_t a = 0; a + crib.size() <= cipher.size(); ++a) {
        if (at >= 0 && a != static_cast<std::size_t>(at))
            continue;
        bool fits = true;
        for (std::size_t j = 0; j < crib.size() && fits; ++j)
            fits = crib[j] != cipher[a + j];
        if (fits)
            out.push_back(static_cast<int>(a));
    }
    return out;
}

known_parts::known_parts(const key_space& space)
{
    for (std::size_t i = 0; i < rings.size(); ++i) {
        rings[i] = only(space.rings[i]);
        windows[i] = only(space.windows[i]);
    }
}

crib_space::crib_space(const crib_request& rq) : request(rq), known(rq.space)
{
    offsets = crib_offsets(rq.cipher, rq.crib, rq.at);
    for (int a : offsets)
        menus.push_back(make_menu(
            rq.crib, std::span(rq.cipher).subspan(static_cast<std::size_t>(a), rq.crib.size())));
    orders = wheel_orders(rq.space);
    int before = offsets.empty() ? 0 : offsets.back() + 1;
    greeks = allowed_offsets(known.rings[0], known.windows[0], 0);
    lefts = allowed_offsets(known.rings[1], known.windows[1], before / 169 + 2);
    middles = allowed_offsets(known.rings[2], known.windows[2], before / 13 + 2);
    rights = allowed_offsets(known.rings[3], known.windows[3], before);
    for (const wheel_order& o : orders) {
        auto& s = schedules[schedule_key(o[4], o[3])];
        if (s.empty())
            s = crib_schedules(o[4], o[3], static_cast<int>(rq.crib.size()),
                               &by_windows[schedule_key(o[4], o[3])]);
        auto& all = all_[schedule_key(o[4], o[3])];
        all.resize(s.size());
        std::iota(all.begin(), all.end(), std::uint16_t{0});
    }
    blocks_ = offsets.size() * orders.size() * greeks.size() * lefts.size();
    per_block_.assign(offsets.size() * 64, 0);
    std::vector<std::uint16_t> list;
    for (std::size_t a = 0; a < offsets.size(); ++a)
        for (const wheel_order& o : orders) {
            std::uint64_t& count = per_block_[a * 64 + schedule_key(o[4], o[3])];
            if (count != 0)
                continue;
            for (std::uint8_t dm : middles)
                for (std::uint8_t dr : rights) {
                    count += schedules_for(a, o, dm, dr, list).size();
                }
        }
}

std::span<const std::uint16_t> crib_space::schedules_for(std::size_t offset,
                                                         const wheel_order& order, int middle,
                                                         int right,
                                                         std::vector<std::uint16_t>& out) const
{
    const known_parts& ks = known;
    std::size_t key = schedule_key(order[4], order[3]);
    // The right rotor's window at the crib's first letter follows from its ring and offset,
    // or from its window at the start; the middle rotor's from its ring alone, as it may
    // move before the crib.
    int wr = ks.rings[3] != unknown     ? (right + ks.rings[3]) % 26
             : ks.windows[3] != unknown ? (ks.windows[3] + offsets[offset] + 1) % 26
                                        : -1;
    int wm = ks.rings[2] != unknown ? (middle + ks.rings[2]) % 26 : -1;
    if (wr < 0 && wm < 0)
        return all_[key];
    out.clear();
    std::array<bool, 1024> take{};
    for (int m = 0; m < 26; ++m)
        for (int r = 0; r < 26; ++r)
            if ((wm < 0 || m == wm) && (wr < 0 || r == wr))
                if (int s = by_windows[key][static_cast<std::size_t>(m * 26 + r)]; s >= 0)
                    take[static_cast<std::size_t>(s)] = true;
    for (std::size_t s = 0; s < schedules[key].size(); ++s)
        if (take[s])
            out.push_back(static_cast<std::uint16_t>(s));
    return out;
}

std::uint64_t crib_space::states(std::uint64_t first, std::uint64_t last) const
{
    // Blocks run through lefts fastest, then greeks, orders and offsets; all blocks of an
    // offset and order hold the same number of states.
    std::uint64_t per_order = greeks.size() * lefts.size();
    std::uint64_t total = 0;
    for (std::uint64_t b = first; b < last;) {
        std::uint64_t oi = b / per_order % orders.size();
        std::uint64_t at = b / per_order / orders.size();
        std::uint64_t end = std::min(last, (b / per_order + 1) * per_order);
        const wheel_order& o = orders[oi];
        total += (end - b) * per_block_[at * 64 + schedule_key(o[4], o[3])];
        b = end;
    }
    return total;
}

bool search_crib(const crib_space& space, std::uint64_t first, std::uint64_t last, int threads,
                 const std::atomic<bool>& stop, search_progress& progress, best_keys& found)
{
    const crib_request& rq = space.request;
    // Three rounds, each on fewer states: the implied partners' score near the crib ranks
    // every state that passes the full check; a quick climb there ranks the best of them; the
    // best of those are settled over the whole message.
    std::size_t keep = pool_size(rq.top), first_round = std::max<std::size_t>(8192, keep);
    candidate_pool all(first_round);
    std::mutex lock;
    std::vector<worker> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(space, all, lock);
    in_threads(threads, last - first, [&](int t, std::uint64_t i) {
        if (stop)
            return;
        workers[static_cast<std::size_t>(t)].run_block(first + i);
        progress.done += space.states(first + i, first + i + 1);
    });

    if (stop)
        return false;
    std::vector<candidate> ranked = std::move(all.items());
    // In block order, so that each thread's candidates mostly share their rows.
    std::sort(ranked.begin(), ranked.end(),
              [](const candidate& a, const candidate& b) { return a.seq < b.seq; });
    std::uint64_t chunk =
        (ranked.size() + static_cast<std::size_t>(threads) - 1) / static_cast<std::size_t>(threads);
    in_threads(threads, static_cast<std::uint64_t>(threads), [&](int t, std::uint64_t k) {
        for (std::uint64_t i = k * chunk;
             i < std::min<std::uint64_t>(ranked.size(), (k + 1) * chunk); ++i)
            if (!stop)
                workers[static_cast<std::size_t>(t)].rank(ranked[i]);
    });
    std::sort(ranked.begin(), ranked.end(), ranks_before);
    std::vector<candidate> best(ranked.begin(),
                                ranked.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(keep, ranked.size())));

    std::vector<std::optional<found_key>> settled(best.size());
    in_threads(threads, best.size(), [&](int, std::uint64_t i) {
        if (!stop)
            settled[i] = settle(space, best[i]);
    });
    if (stop)
        return false;
    for (auto& k : settled)
        if (k)
            found.offer(std::move(*k));
    return true;
}

double sample_rate(const crib_space& space, std::uint64_t first, std::uint64_t last, int jobs)
{
    // Every thread takes blocks spread over the share until half a second has gone, so that
    // the sample meets whatever else the processors are doing; the rate is per thread.
    using clock = std::chrono::steady_clock;
    if (first == last)
        return 1.0;
    candidate_pool pool(pool_size(space.request.top));
    std::mutex lock;
    std::vector<worker> workers;
    for (int t = 0; t < jobs; ++t)
        workers.emplace_back(space, pool, lock);
    std::uint64_t step = std::max<std::uint64_t>(1, (last - first) / 997);
    std::atomic<std::uint64_t> states{0};
    auto start = clock::now();
    in_threads(jobs, static_cast<std::uint64_t>(jobs), [&](int t, std::uint64_t) {
        auto b = first + static_cast<std::uint64_t>(t) * step % (last - first);
        while (std::chrono::duration<double>(clock::now() - start).count() < 0.5) {
            workers[static_cast<std::size_t>(t)].run_block(b);
            states += space.states(b, b + 1);
            b = first + (b - first + step * static_cast<std::uint64_t>(jobs)) % (last - first);
        }
    });
    double seconds = std::chrono::duration<double>(clock::now() - start).count();
    return static_cast<double>(states.load()) / seconds / jobs;
}
}  // namespace zelvok::search
