#pragma once
// What each automation member of the engine does, for its users: the names
// of its arguments and one sentence, shown in the member table of
// docs/automation.md (automation_server::member_table_markdown).

class automation_server;

// Describes every member that register_automation_members registers.
void describe_automation_members(automation_server& server);
