#include "zelvok/words.h"

#include <cctype>

namespace zelvok {
namespace {
constexpr std::string_view delimiters = " \r\n";
}

std::string_view word_source::start(std::string_view line)
{
    rest_ = line;
    return next();
}

std::string_view word_source::next()
{
    std::size_t begin = rest_.find_first_not_of(delimiters);
    if (begin == std::string_view::npos) {
        rest_ = {};
        return {};
    }
    std::size_t end = rest_.find_first_of(delimiters, begin);
    if (end == std::string_view::npos)
        end = rest_.size();
    std::string_view word(rest_.data() + begin, end - begin);
    rest_.remove_prefix(end);
    return word;
}

bool names_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace zelvok
