#pragma once
// The engine instance reached through the automation client: every member
// of engine_instance is one late-bound call by name; an automation failure
// becomes engine_error: an error reply about the call's data or about the
// request itself (a spectrum it does not have) is `refused`,
// any other error reply `engine_fault`, a call that is not answered within
// its limit `no_answer` (the engine process is then ended at once, so that
// releasing it costs no further wait), anything else `failed`.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/automation_client.h"
#include "inline_frontend/engine_instance.h"

class automation_client;

// Time limits of the calls. `fitting` is asked on every tick for every
// busy instance, so a frozen engine must be found out quickly; the engine
// answers it from its main thread while the fit runs in its worker.
struct automation_call_limits {
  std::chrono::milliseconds fitting{5000};
  std::chrono::milliseconds call{30000};  // every other call
};

// An engine process that the client started (automation_client::process_id)
// is ended at once when a call is not answered in time. This instance calls
// in the caller's thread (run_detached runs its job at once).
std::unique_ptr<engine_instance> make_automation_engine_instance(std::unique_ptr<automation_client> client,
                                                                 automation_call_limits limits = {});

// The instance on a thread of its own: `make` makes the client there (the
// calls made meanwhile wait for it; wait_until_ready tells whether it did).
std::unique_ptr<engine_instance> make_threaded_automation_engine_instance(
    std::function<std::unique_ptr<automation_client>()> make, automation_call_limits limits = {});

// Creates instances with create_automation_object (the ProgID's entry in the
// list of automation servers); a QCoreApplication must exist. Each instance
// starts and calls its engine in a thread of its own: the factory returns at
// once, wait_until_ready waits for the start, and run_detached jobs hold no
// one else while the engine is slow or frozen.
// The start options of the station's engines: its installation's database
// folder (the root folder's "database") counts as a trusted folder of
// theirs, so the products' configurations run their scripts.
automation_start_options station_engine_start_options(const std::string& kalda_path);
engine_factory automation_engine_factory(automation_call_limits limits = {}, automation_start_options start = {});
