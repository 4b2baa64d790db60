#include "zelvok/search/found_key.h"

#include "zelvok/cipher.h"
#include "zelvok/settings.h"

#include <algorithm>

namespace zelvok::search {
bool better(const found_key& a, const found_key& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    auto x = format_line(a.key), y = format_line(b.key);
    if (x.view() != y.view())
        return x.view() < y.view();
    return a.offset < b.offset;
}

std::string key_line(const found_key& k)
{
    std::string line(format_line(k.key).view());
    line += '\t';
    line += k.offset == no_offset ? "-" : std::to_string(k.offset);
    line += '\t' + std::to_string(k.score) + '\t' + k.plain;
    return line;
}

bool reads_as_real_text(const language_model& model, const found_key& key, std::size_t crib_letters)
{
    std::vector<std::uint8_t> letters(key.plain.size());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // A decipherment is capitals; anything else reads as nothing.
        if (key.plain[i] < 'A' || key.plain[i] > 'Z')
            return false;
        letters[i] = static_cast<std::uint8_t>(key.plain[i] - 'A');
    }
    return reads_as_real_text(model, letters, key.score, crib_letters);
}

std::string decipherment(machine key, std::span<const std::uint8_t> cipher)
{
    std::string out;
    out.reserve(cipher.size());
    for (std::uint8_t c : cipher)
        out += static_cast<char>(encipher_char(key, 'A' + c));
    return out;
}

void best_keys::offer(found_key key)
{
    // A key with the same letters as one kept replaces it only when it is better; the list
    // stays sorted, so every key kept has fewer than top better keys of other letters.
    for (auto it = keys_.begin(); it != keys_.end(); ++it)
        if (it->offset == key.offset && it->plain == key.plain) {
            if (!better(key, *it))
                return;
            keys_.erase(it);
            break;
        }
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key, better);
    if (static_cast<std::size_t>(at - keys_.begin()) >= top_)
        return;
    keys_.insert(at, std::move(key));
    if (keys_.size() > top_)
        keys_.pop_back();
}

void best_keys::offer(const best_keys& other)
{
    for (const found_key& k : other.keys_)
        offer(k);
}
}  // namespace zelvok::search
