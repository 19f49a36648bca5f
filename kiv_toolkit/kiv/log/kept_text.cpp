#include "kiv/log/kept_text.h"

namespace kiv {

namespace {

// Where the kept text starts: at the first line that begins within the
// newest three quarters of the limit; where no line begins there, at the
// start of those three quarters (the end of one long line).
template <typename Find>
std::size_t first_kept(std::size_t size, std::size_t limit, Find find_line_feed)
{
    const std::size_t keep = limit - limit / 4;
    const std::size_t from = size - keep; // above 0: the text is longer than the limit
    // A line that begins right at `from` is kept whole.
    const std::size_t feed = find_line_feed(from - 1);
    return feed == std::size_t(-1) || feed + 1 >= size ? from : feed + 1;
}

} // namespace

bool drop_oldest_lines(std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return false;
    const std::size_t start = first_kept(text.size(), limit, [&](std::size_t at) { return text.find('\n', at); });
    text.erase(0, start);
    return true;
}

bool drop_oldest_lines(QString& text, std::size_t limit)
{
    const auto size = static_cast<std::size_t>(text.size());
    if (size <= limit)
        return false;
    const std::size_t start = first_kept(size, limit, [&](std::size_t at) {
        const int feed = text.indexOf(QLatin1Char('\n'), static_cast<int>(at));
        return feed < 0 ? std::size_t(-1) : static_cast<std::size_t>(feed);
    });
    text.remove(0, static_cast<int>(start));
    return true;
}

} // namespace kiv
