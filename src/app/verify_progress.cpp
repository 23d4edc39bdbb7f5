// The progress line of --verify: its words, when it is due, and how it is rewritten and erased.
#include "app/verify_progress.h"

#include <cinttypes>
#include <cstdio>

#include "platform/error_output.h"

namespace {

constexpr double first_show_after = 0.25;
constexpr double show_every = 0.25;

// Rounds to whole seconds before choosing the units, so 59.6 becomes 60 and reads "1 min 00 s",
// not "60 s". From an hour up the seconds are cut off: 3725 gives "1 h 02 min".
std::string time_left(double seconds)
{
    auto whole = static_cast<std::uint64_t>(seconds + 0.5);
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 " h %02" PRIu64 " min", whole / 3600, whole / 60 % 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "%" PRIu64 " min %02" PRIu64 " s", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%" PRIu64 " s", whole);
    return text;
}

} // namespace

// The time left is the remaining ticks at the average pace so far: 250 of 1000 ticks in 2 seconds
// gives 750 * 2 / 250 = 6 s. It is left out while played is 0, which would divide by zero. played
// must not exceed total, as the subtraction is unsigned.
std::string progress_line(std::uint64_t played, std::uint64_t total, double seconds)
{
    char text[96];
    double share = total == 0 ? 100.0 : 100.0 * static_cast<double>(played) / static_cast<double>(total);
    std::snprintf(text, sizeof text, "verifying: %" PRIu64 " of %" PRIu64 " ticks (%.1f %%)", played, total, share);
    std::string line = text;
    if (played > 0 && seconds > 0.0)
        line += ", " + time_left(static_cast<double>(total - played) * seconds / static_cast<double>(played)) +
                " left";
    return line;
}

void VerifyProgress::start(bool terminal, double now)
{
    on_terminal = terminal;
    started = now;
    next_show = now + first_show_after;
}

void VerifyProgress::update(std::uint64_t played, std::uint64_t total, double now)
{
    if (!on_terminal || now < next_show) return;
    next_show = now + show_every;
    std::string line = progress_line(played, total, now - started);
    std::string text(1, '\r');
    text += line;
    // Spaces over what is left of a longer line before.
    if (line.size() < shown) text.append(shown - line.size(), ' ');
    print_progress(text);
    // Only the line's own length counts, since the padding has already blanked the rest.
    shown = line.size();
}

void VerifyProgress::erase()
{
    // Covers a run without a terminal as well, where update() never sets shown. Otherwise the
    // final return leaves the cursor at the start of a blank line for the next output.
    if (shown == 0) return;
    std::string text(1, '\r');
    text.append(shown, ' ');
    text += '\r';
    print_progress(text);
    shown = 0;
}
