// The online schedule of one language: a game every 180 s from a fixed epoch, 150 s of
// play and 30 s of pause; and the calendar periods of the leaderboards.
#pragma once

#include <cstdint>

namespace backend {

inline constexpr std::int64_t kPlayMs = 150'000;
inline constexpr std::int64_t kCycleMs = 180'000;

struct ActiveGame {
    std::int64_t gameId = 0;
    std::int64_t timeLeft = 0;  // Seconds until its end; above 150 before it starts
};

class Schedule {
public:
    explicit Schedule(std::int64_t epochSeconds) : epochMs_(epochSeconds * 1000) {}

    [[nodiscard]] std::int64_t startMs(std::int64_t gameId) const { return epochMs_ + gameId * kCycleMs; }
    [[nodiscard]] std::int64_t endMs(std::int64_t gameId) const { return startMs(gameId) + kPlayMs; }

    // The game being played, or between games the next one.
    [[nodiscard]] ActiveGame active(std::int64_t nowMs) const;
    // The last game whose end is at or before `nowMs`; -1 when none has ended.
    [[nodiscard]] std::int64_t lastEnded(std::int64_t nowMs) const;

private:
    std::int64_t epochMs_;
};

enum class Period { Day = 0, Week = 1, Month = 2, All = 3 };
inline constexpr int kPeriodCount = 4;

// The period holding a moment (UTC): days since 1970, Monday-based weeks, months since
// year 0, and one key for all time.
[[nodiscard]] std::int64_t periodKey(Period p, std::int64_t unixMs);
// The first moment of a period (Unix ms); the all-time period starts at 0.
[[nodiscard]] std::int64_t periodStartMs(Period p, std::int64_t key);

// The server's clock. At rate 1 it is the wall clock; at rate R (tests and demos) it
// starts at the wall clock's time when the rate is set and runs R times faster, so the
// same 150 s and 30 s of the schedule pass in 1/R of the time.
struct ServerClock {
    std::int64_t anchorMs = 0;  // Wall time at which the two clocks agreed
    double rate = 1;
    [[nodiscard]] std::int64_t serverMs(std::int64_t wallMs) const;
    // How long a timer waits, in wall time, before it looks at the clock again for a span
    // of the server's clock to pass; under the test clock a short poll, as only the test
    // knows when its time moves.
    [[nodiscard]] std::int64_t wallSpanMs(std::int64_t serverSpanMs) const;
    // The longest a request waits, in wall time, for something due after a span of the
    // server's clock; under the test clock a bound that only a fault exceeds.
    [[nodiscard]] std::int64_t wallDeadlineMs(std::int64_t serverSpanMs) const;
};

// Sets the rate of the process's server clock; call before the server runs.
void setClockRate(double rate);
[[nodiscard]] const ServerClock& serverClock();

// The test clock: the server's time stands at `startMs` and moves only when a test
// moves it, so what a test waits for never depends on the machine's load.
void startTestClock(std::int64_t startMs);
[[nodiscard]] bool testClockOn();
// Moves the test clock forward (never back); the new time.
std::int64_t advanceTestClock(std::int64_t ms);

// Now on the server's clock, in Unix milliseconds.
[[nodiscard]] std::int64_t nowMs();
// Now on the wall clock, whatever the server's clock rate (lifetimes of tokens).
[[nodiscard]] std::int64_t wallMs();

}  // namespace backend
