/*
 * Turns times in milliseconds into game numbers and calendar period keys, and supplies the clock
 * those times come from. The schedule and period functions are pure arithmetic on the time passed
 * in. The current time comes from one process-wide clock, which scales wall time by a rate, unless
 * a test clock is on and replaces it. Timer waits are converted back from server time to wall
 * time.
 */
#include "schedule.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace backend {

namespace {

// Rounds down where C++ division truncates toward zero, so day -1 falls in week key 0 and times
// before 1970 get the right day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t ceilSeconds(std::int64_t ms) { return -floorDiv(-ms, 1000); }

}  // namespace

ActiveGame Schedule::active(std::int64_t now) const {
    std::int64_t id = now < epochMs_ ? 0 : (now - epochMs_) / kCycleMs;
    // In the pause the division still gives the game just ended: 160 s after the epoch it gives 0,
    // which ended at 150 s, so game 1 is returned with 170 s left.
    if (now >= endMs(id)) ++id;
    return {id, ceilSeconds(endMs(id) - now)};
}

std::int64_t Schedule::lastEnded(std::int64_t now) const {
    if (now < endMs(0)) return -1;
    return floorDiv(now - endMs(0), kCycleMs);
}

std::int64_t periodKey(Period p, std::int64_t unixMs) {
    const std::int64_t day = floorDiv(unixMs, 86'400'000);
    switch (p) {
        case Period::Day: return day;
        // Adding 3 moves the week boundary to Monday: day 3, a Sunday, gives 6 / 7 = 0, and day 4
        // gives 1.
        case Period::Week: return floorDiv(day + 3, 7);  // 1970-01-01 was a Thursday
        case Period::Month: {
            const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
            return static_cast<int>(ymd.year()) * 12LL + static_cast<unsigned>(ymd.month()) - 1;
        }
        case Period::All: return 0;
    }
    return 0;
}

std::int64_t periodStartMs(Period p, std::int64_t key) {
    constexpr std::int64_t kDayMs = 86'400'000;
    switch (p) {
        case Period::Day: return key * kDayMs;
        case Period::Week: return (key * 7 - 3) * kDayMs;
        case Period::Month: {
            const std::chrono::year_month_day first{std::chrono::year{static_cast<int>(floorDiv(key, 12))},
                                                    std::chrono::month{static_cast<unsigned>(key - floorDiv(key, 12) * 12 + 1)},
                                                    std::chrono::day{1}};
            return std::chrono::sys_days(first).time_since_epoch().count() * kDayMs;
        }
        case Period::All: return 0;
    }
    return 0;
}

namespace {

ServerClock g_clock;
// The test clock's time; negative while it is off.
std::atomic<std::int64_t> g_testMs{-1};
constexpr std::int64_t kTestPollMs = 20;
constexpr std::int64_t kTestDeadlineMs = 30'000;

}  // namespace

std::int64_t ServerClock::serverMs(std::int64_t wallMs) const {
    if (rate == 1) return wallMs;
    return anchorMs + static_cast<std::int64_t>(static_cast<double>(wallMs - anchorMs) * rate);
}

std::int64_t ServerClock::wallSpanMs(std::int64_t serverSpanMs) const {
    if (testClockOn()) return std::min(serverSpanMs, kTestPollMs);
    if (rate == 1) return serverSpanMs;
    // Rounded up so a timer doesn't wake early: 100 ms at rate 3 waits 34 ms, as 33 would cover
    // only 99.
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(serverSpanMs) / rate));
}

std::int64_t ServerClock::wallDeadlineMs(std::int64_t serverSpanMs) const {
    if (testClockOn()) return kTestDeadlineMs;
    if (rate == 1) return serverSpanMs;
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(serverSpanMs) / rate));
}

std::int64_t wallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void setClockRate(double rate) { g_clock = {wallMs(), rate}; }

const ServerClock& serverClock() { return g_clock; }

std::int64_t nowMs() {
    // Loaded once, so the value tested is the value returned.
    if (const std::int64_t t = g_testMs.load(std::memory_order_acquire); t >= 0) return t;
    return g_clock.serverMs(wallMs());
}

// Clamped at 0 because a negative value means the test clock is off.
void startTestClock(std::int64_t startMs) { g_testMs.store(std::max<std::int64_t>(startMs, 0)); }

bool testClockOn() { return g_testMs.load(std::memory_order_relaxed) >= 0; }

std::int64_t advanceTestClock(std::int64_t ms) { return g_testMs.fetch_add(std::max<std::int64_t>(ms, 0)) + std::max<std::int64_t>(ms, 0); }

}  // namespace backend
