#pragma once
// Where compute-bound worker processes run: each on a processor of its own
// (the station's engine processes). A process that waits often and
// briefly (an engine waits for the station about fifteen times per sample)
// and may run on any processor is moved to another one at many of those
// waits, away from what its caches hold, whenever another thread took its
// processor meanwhile. With a processor of its own it stays where its data
// are: the thread that took the processor is moved instead.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The processors this process may run on, in increasing order (empty where
// the system does not tell).
std::vector<int> processors_of_this_process();

// The device interrupts each processor has served (by the header of the
// text of /proc/interrupts: CPU0, CPU1, ...), from that text; the rows of
// numbered interrupts only, not the processors' own (timer, calls).
std::vector<std::pair<int, std::uint64_t>> device_interrupts_per_processor(const std::string& proc_interrupts);
// `allowed` without the processors that serve the machine's devices: those
// that served more than twice the mean of the other allowed ones (and more
// than a thousand). A worker kept on such a processor could not move away from a
// disk's completions, which take a share of it all the time.
std::vector<int> processors_apart_from_devices(const std::vector<int>& allowed,
                                               const std::vector<std::pair<int, std::uint64_t>>& interrupts);
// processors_apart_from_devices of the processors of this process, by the
// system's count now.
std::vector<int> processors_for_compute();

// One processor for each of `workers` processes, spread evenly over
// `allowed` and turned by `offset` (a number of the program's own, such as
// its process id, so that the workers of two programs on one machine seldom
// share a processor); all different. Empty where `allowed` does not hold at
// least two processors more than there are workers: the rest of the program
// and the system then have no processor of their own left, and workers that
// cannot move away from them would wait for them.
std::vector<int> processors_for_workers(const std::vector<int>& allowed, std::size_t workers, std::size_t offset);

// Keeps every thread of process `pid`, and so the threads they start later,
// on `processor`; false where the system refuses (the process has ended, or
// the processor is not allowed).
bool keep_process_on(std::int64_t pid, int processor);
