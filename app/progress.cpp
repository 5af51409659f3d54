/*
 * Draws the progress line by overwriting it in place. start resets the pass clock and draws 0;
 * update redraws at most once every 250 ms, except that the final count is always drawn; clear
 * blanks the line. draw records the width on screen so that both the next draw and clear can cover
 * the old text. Each method does nothing when the line is not shown.
 */
#include "app/progress.hpp"


#include "support/number_text.hpp"

namespace app {

namespace {
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(250);
}

std::string Progress::line(std::string_view pass, std::size_t done, std::size_t total, double per_second) {
    std::string out(pass);
    out += ' ';
    support::append_unsigned(out, done);
    out += '/';
    support::append_unsigned(out, total);
    out += " structures";
    if (per_second > 0.0) {
        out += ", ";
        // The rate is rounded to the nearest whole number, so 12.6 becomes "13/s". A rate of zero,
        // as on the first draw, leaves this part out.
        support::append_unsigned(out, static_cast<std::uint64_t>(per_second + 0.5));
        out += "/s";
    }
    return out;
}

void Progress::start(std::string_view pass) {
    if (!shown_) return;
    pass_ = pass;
    pass_start_ = Clock::now();
    last_draw_ = pass_start_;
    draw(0);
}

void Progress::update(std::size_t done) {
    if (!shown_) return;
    const auto now = Clock::now();
    // Skipping only when both conditions hold guarantees the last update shows total/total.
    if (now - last_draw_ < REDRAW_EVERY && done != total_) return;
    last_draw_ = now;
    draw(done);
}

void Progress::draw(std::size_t done) {
    const double seconds = std::chrono::duration<double>(Clock::now() - pass_start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const std::string text = line(pass_, done, total_, rate);
    std::string out = "\r" + text;
    // Pads with spaces to the previous width; a 28-character line drawn over a 30-character one
    // gets 2 spaces.
    if (text.size() < width_) out.append(width_ - text.size(), ' ');
    width_ = text.size();
    std::fwrite(out.data(), 1, out.size(), out_);
    std::fflush(out_);
}

void Progress::clear() {
    if (!shown_ || width_ == 0) return;
    std::string out = "\r";
    out.append(width_, ' ');
    out += '\r';
    std::fwrite(out.data(), 1, out.size(), out_);
    std::fflush(out_);
    width_ = 0;
}

}  // namespace app
