#pragma once
// Program-wide timing: the 64-bit millisecond counter built from a wrapping
// 32-bit tick count, the time marker of the script command that marks time,
// and waits that keep the program's events flowing.
//
// Model code never talks to the window system; a wait calls the pluggable
// event pump that the windowed programs install (core/gui/qt_event_pump.h).
// Without a pump (tests, hidden engines) a wait simply sleeps, ending early
// when the program is told to terminate.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The 32-bit tick count seen by the last call of my_gettickcount (0 at start).
extern std::uint32_t last_gettickcount_value;
// The running 64-bit millisecond count (0 at start).
extern std::uint64_t total_system_ticks;
// A point in time (my_gettickcount value) set by the script command that marks time.
extern std::int64_t time_marker;

// The 32-bit system tick count: milliseconds of the monotonic clock, wrapping after 2^32.
std::uint32_t system_tick_count32();

// Advances total_system_ticks by (t - last_gettickcount_value) mod 2^32,
// remembers t and returns the new total. my_gettickcount calls it with the
// current system tick count; the wrap of the 32-bit count between two calls
// is bridged (a gap of more than about 49.7 days loses whole wraps).
std::uint64_t advance_tick_count(std::uint32_t t);
std::uint64_t my_gettickcount();

// The event pump: keeps events flowing for at most max_wait_ms milliseconds
// (returning earlier is fine, e.g. after events were handled) and answers
// false when the program is terminating. Installing an empty function
// removes the pump.
using event_pump = std::function<bool(std::uint32_t max_wait_ms)>;
void set_event_pump(event_pump pump);

// Tells waits that the program ends: running waits return at once and
// later ones do not wait at all.
void set_application_terminating(bool terminating);
bool application_terminating();

// Waits the given milliseconds while events keep flowing. 0 returns at once;
// the wait ends early when the program terminates.
void Delay(std::uint32_t milliseconds);
// Waits until the given milliseconds have passed since time_marker.
void Delay_since_last_time_marker(std::uint32_t milliseconds);
// my_gettickcount minus time_marker.
std::int64_t ms_since_last_time_marker();

// The local time now, formatted by a strftime format; an empty format or one
// that formats to nothing gives empty text.
std::string local_time_text(const std::string& format);
// The local time of day as "HH:MM:SS" (list reports, load traces).
std::string clock_time_text();

// Local day counts, the time stamps of scans, automation steps and stored
// results: days since 30 December 1899 of the local wall clock, the time of
// day as the fraction.
// The present local time as such a count (milliseconds kept).
double local_time_as_days();
// The time point a local day count stands for (the local time zone and its
// daylight saving time from the C library); nothing when the count is no
// usable date (not finite, or beyond about 3000 years).
std::optional<std::chrono::system_clock::time_point> time_point_from_local_days(double days);

// Processes and memory.
// The resident set size of this process in bytes; throws std::system_error
// when the system cannot tell it.
std::uint64_t currentmemoryusage();
// currentmemoryusage as decimal text.
std::string memory_info();
// Number of running processes whose executable file name equals the given
// name without regard to case (processes of other users whose executable
// cannot be read are counted by their command name).
int process_count(const std::string& AProcessName);
