#include "unit_plan.h"

#include "zelvok/search/wheels.h"

#include <array>
#include <map>
#include <string>

namespace zelvok::search {
namespace {
constexpr int letters = 26;

bool allowed(std::uint32_t set, int v) { return (set >> v & 1u) != 0; }

// The schedule of the windows' moves from middle window wm and right window wr: the middle
// rotor's moves by each key press, then the left rotor's.
std::vector<std::uint8_t> moves_from(const wheel_order& order, int wm, int wr, std::size_t length)
{
    std::vector<std::uint8_t> moves(2 * length);
    // The left window starts at A, so that it counts the left rotor's moves.
    std::array<std::uint8_t, 5> start{0, 0, 0, static_cast<std::uint8_t>(wm),
                                      static_cast<std::uint8_t>(wr)};
    walk_windows(order, start, length, [&](std::size_t press, const auto& position, bool, bool) {
        moves[press] = static_cast<std::uint8_t>(mod26(position[3] - wm));
        moves[length + press] = position[2];
    });
    return moves;
}

// Each pair of allowed middle and right windows' schedule, as an index into the plan's
// schedules, which this adds to in the order they are first met.
std::array<std::array<int, letters>, letters> schedules(const wheel_order& order,
                                                        std::uint32_t windows_m,
                                                        std::uint32_t windows_r, std::size_t length,
                                                        mr_plan& plan)
{
    // Keyed by the moves as bytes: g++ 12 at -O3 warns, wrongly, on comparing vectors of bytes.
    std::map<std::string, int> known;
    std::array<std::array<int, letters>, letters> schedule_of{};
    for (int wm = 0; wm < letters; ++wm)
        for (int wr = 0; wr < letters; ++wr) {
            if (!allowed(windows_m, wm) || !allowed(windows_r, wr))
                continue;
            auto moves = moves_from(order, wm, wr, length);
            auto [it, fresh] = known.try_emplace(std::string(moves.begin(), moves.end()),
                                                 static_cast<int>(plan.middle_steps.size()));
            if (fresh) {
                auto half = moves.begin() + static_cast<std::ptrdiff_t>(length);
                plan.middle_steps.emplace_back(moves.begin(), half);
                plan.left_steps.emplace_back(half, moves.end());
            }
            schedule_of[static_cast<std::size_t>(wm)][static_cast<std::size_t>(wr)] = it->second;
        }
    return schedule_of;
}
}  // namespace

std::vector<slot_entry> slot_entries(std::uint32_t rings, std::uint32_t windows)
{
    std::vector<slot_entry> out;
    std::uint32_t seen = 0;
    for (int r = 0; r < letters; ++r)
        for (int w = 0; w < letters; ++w)
            if (allowed(rings, r) && allowed(windows, w)) {
                auto offset = static_cast<std::uint8_t>(mod26(w - r));
                if (!allowed(seen, offset)) {
                    seen |= 1u << offset;
                    out.push_back(
                        {offset, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(w)});
                }
            }
    return out;
}

mr_plan plan_middle_right(const wheel_order& order, std::uint32_t rings_m, std::uint32_t rings_r,
                          std::uint32_t windows_m, std::uint32_t windows_r, std::size_t length)
{
    mr_plan plan;
    auto schedule_of = schedules(order, windows_m, windows_r, length, plan);
    // The right rotor moves the same from any window; from A its window counts the moves.
    plan.right_steps.resize(length);
    walk_windows(order, {}, length, [&](std::size_t press, const auto& position, bool, bool) {
        plan.right_steps[press] = position[4];
    });
    // Rings and windows that differ by the same amounts and share a schedule give the same
    // letters: the first of them stands for all.
    std::vector<bool> seen(plan.middle_steps.size() * letters * letters);
    for (int rm = 0; rm < letters; ++rm)
        for (int rr = 0; rr < letters; ++rr) {
            if (!allowed(rings_m, rm) || !allowed(rings_r, rr))
                continue;
            for (int wm = 0; wm < letters; ++wm)
                for (int wr = 0; wr < letters; ++wr) {
                    if (!allowed(windows_m, wm) || !allowed(windows_r, wr))
                        continue;
                    int s = schedule_of[static_cast<std::size_t>(wm)][static_cast<std::size_t>(wr)];
                    auto mo = static_cast<std::uint8_t>(mod26(wm - rm));
                    auto ro = static_cast<std::uint8_t>(mod26(wr - rr));
                    std::size_t k = (static_cast<std::size_t>(s) * letters + mo) * letters + ro;
                    if (seen[k])
                        continue;
                    seen[k] = true;
                    plan.entries.push_back(
                        {static_cast<std::uint16_t>(s), mo, ro, static_cast<std::uint8_t>(rm),
                         static_cast<std::uint8_t>(wm), static_cast<std::uint8_t>(rr),
                         static_cast<std::uint8_t>(wr)});
                }
        }
    return plan;
}
}  // namespace zelvok::search
