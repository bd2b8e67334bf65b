#pragma once
// The engine instance reached through the automation client: every member
// of engine_instance is one late-bound call by name; an automation failure
// (error reply, time limit, ended process) becomes engine_error.

#include <memory>
#include <string>

#include "inline_frontend/engine_instance.h"

class automation_client;

std::unique_ptr<engine_instance> make_automation_engine_instance(std::unique_ptr<automation_client> client);

// Creates instances with create_automation_object (the ProgID's entry in the
// list of automation servers); a QCoreApplication must exist.
engine_factory automation_engine_factory();
