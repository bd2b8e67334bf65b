#pragma once
// Further engine processes that an engine drives as their automation client
// (bulk analysis): starting and ending them to reach a wanted number,
// loading the method configuration into them, and arranging and showing
// their windows.
//
// The instances and the method file name live in the engine main window;
// this class works on them by reference. Every member call is synchronous;
// automation errors of member calls go to the caller. Waits keep events
// flowing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class automation_client;
struct automation_start_options;

// The environment variable an engine sets for the further instances it
// starts: such an instance starts none of its own.
inline constexpr const char* further_instance_variable = "OPTICS_ENGINE_FURTHER_INSTANCE";
// True in an engine that another engine started as its further instance.
bool started_as_further_instance();
// Adds the variable to the options of a start.
void mark_as_further_instance(automation_start_options& options);

class external_instances {
 public:
  // Starts one further engine process and returns its client (throws
  // automation_error when it cannot).
  using instance_factory = std::function<std::unique_ptr<automation_client>()>;
  // Number of running processes of the engine program.
  using process_counter = std::function<int()>;
  // Writes a progress line on the progress picture at (x, y).
  using progress_writer = std::function<void(int x, int y, const std::string& text)>;
  using waiter = std::function<void(unsigned milliseconds)>;

  // servers[0] is instance 1. Without a counter the processes of this
  // program's executable are counted; without a waiter Delay waits.
  external_instances(std::vector<std::unique_ptr<automation_client>>& servers, std::string& method,
                     instance_factory factory, process_counter counter = {}, waiter wait = {});

  int number_of() const { return static_cast<int>(servers_.size()); }

  // Brings the instances to the wanted number: surplus instances (from the
  // last) get prepare_shutdown and are released; missing ones are started,
  // at most the program setting "Maximum engine instances" and none in a
  // further instance (both said on the message board);
  // checked for a new process (one retry after 1500 ms) and hidden; then the
  // method is loaded into every instance. With a line step above 0 the
  // progress lines are written, y growing by the step before each.
  void generate_ole_servers(int wanted, const progress_writer& progress = {}, int x = 50, int y = 50,
                            int line_step = 0);
  // configuration_file := method on every instance, when there is one and
  // the method is not empty.
  void load_default_method();
  // configuration_file := file name on every instance (the name is not tested).
  void load_method(const std::string& file_name);
  void show_first();
  // Stacks the instances in the right quarter of the screen.
  void show_all(int screen_width, int screen_height);
  void hide_all();
  // Asks for the index until it lies in 1..n, then shows that instance.
  void show_specific();
  // Asks for the number of instances until it is an integer of at least 0.
  void edit_number_of_ole_servers();
  // The open dialog for the method file; Cancel empties the method.
  void select_fit_method_of_ole_servers();

 private:
  std::unique_ptr<automation_client> create_checked(int position);
  void delete_obsolete_servers(int wanted);
  void generate_needed_servers(int wanted, const progress_writer& progress, int x, int& y, int line_step);

  std::vector<std::unique_ptr<automation_client>>& servers_;
  std::string& method_;
  instance_factory factory_;
  process_counter counter_;
  waiter wait_;
};
