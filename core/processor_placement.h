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
#include <string_view>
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

// processors_for_workers over `allowed` without the processors `taken`
// (those other programs keep their workers on) where enough remain, else
// over all of `allowed`.
std::vector<int> processors_for_workers_apart_from(const std::vector<int>& allowed, const std::vector<int>& taken,
                                                   std::size_t workers, std::size_t offset);

// One processor for each of `workers` processes of this program: from
// processors_for_compute, apart from the processors that other processes
// are kept on, turned by the process id. Two stations on one machine then
// do not put engines on one processor, where each would run at half its
// speed (the turn by the process id alone does not keep them apart: the
// four engines of two stations share a processor for every other
// difference of their process ids).
std::vector<int> processors_for_workers_of_this_program(std::size_t workers);

// The folder under whose advisory lock (advisory_lock) the programs of this
// machine choose processors for their workers and keep the workers there:
// two stations starting at once would otherwise both choose before either
// has placed its engines, and choose alike. The machine's folder for lock
// files ("/run/lock", else "/tmp"): a lock on the folder itself leaves no
// file behind.
std::string worker_placement_lock_folder();

// The processors of a list as the kernel writes it ("0-3,8,10-11"), in
// increasing order, each once; empty for a text that is no such list.
std::vector<int> processors_of_list(std::string_view list);

// The one processor a process is kept on, from the text of its
// /proc/<pid>/status: where its "Cpus_allowed_list" names a single
// processor and it is a program's process, with memory of its own (a
// "VmSize" line), not one of the threads the system keeps on every
// processor; -1 otherwise.
int processor_kept_alone(const std::string& status);

// The processors on which some other process of this machine is kept alone
// (the workers of another program, such as another station's engines), in
// increasing order, each once.
std::vector<int> processors_kept_by_other_processes();

// Keeps every thread of process `pid`, and so the threads they start later,
// on `processor`; false where the system refuses (the process has ended, or
// the processor is not allowed).
bool keep_process_on(std::int64_t pid, int processor);
