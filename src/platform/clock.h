// Time services: local date and time text, seconds since 1970 of the local
// time, elapsed seconds, sleep and beep.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// "Www Mmm dd hh:mm:ss yyyy", as the C library writes it (no newline).
std::string LocalTimeText();
// Seconds since 1970-01-01 00:00 UTC of the local clock reading, through the
// local-time conversion (the stamp the records keep), as an unsigned 32-bit
// count: dates up to 2106-02-07 keep their meaning; 0 before 1970 and the
// largest count after 2106.
std::uint32_t LocalSecondsSince1970();
// Tests: while a reading is set (a std::time_t value), LocalTimeText and
// LocalSecondsSince1970 read it instead of the wall clock, so that what a
// test draws or writes twice shows the same time; a negative value returns
// to the wall clock.
void SetClockReading(std::int64_t reading);

// Seconds since an arbitrary fixed start, with fractions.
double ElapsedSeconds();
void SleepMs(int milliseconds);
// A beep of a frequency (Hz) and duration (ms); a bell where no tone can be made.
void Beep(int frequencyHz, int durationMs);

}  // namespace platform
