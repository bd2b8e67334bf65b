/*
 * Loads and stores the two plot parameter records as one stream and keeps the process-wide dialog
 * handler. Loading passes the file's bytes to read_3d_plot_parameters, which fills temporaries and
 * copies them to the caller's objects once both records have parsed. Saving must write the records
 * in the order in which loading takes them.
 */
#include "spectra/plot_3d_files.h"

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"

namespace {

// The function-local static is constructed on first use, so a handler can be installed even during
// static initialisation elsewhere.
plot_3d_dialog_handler& handler_slot() {
  static plot_3d_dialog_handler handler;
  return handler;
}

// Reads in the layout the program writes and restores the generation in
// force for reading afterwards.
class read_generation_scope {
 public:
  // The destructor puts the global back even when a load throws stream_error, so a damaged file
  // does not leave file_object_version changed for later reads.
  read_generation_scope() : saved_(file_object_version) { file_object_version = program_object_version; }
  ~read_generation_scope() { file_object_version = saved_; }
  read_generation_scope(const read_generation_scope&) = delete;
  read_generation_scope& operator=(const read_generation_scope&) = delete;

 private:
  float saved_;
};

}  // namespace

bool read_3d_plot_parameters(const std::vector<std::uint8_t>& bytes, xy_plotparameter_object& para,
                             axis_object& parameter_axis) {
  object_stream s(bytes);
  xy_plotparameter_object new_para;
  axis_object new_axis;
  try {
    const read_generation_scope scope;
    new_para.load_config(s);
    new_axis.load_config(s);
  } catch (const stream_error&) {
    return false;
  }
  // Reached only after both loads succeeded, and with the generation already restored.
  para.copy_from_object(new_para);
  parameter_axis.copy_from_object(new_axis);
  return true;
}

bool load_3d_plot_parameters(const std::string& file_name, xy_plotparameter_object& para, axis_object& parameter_axis,
                             std::string* error) {
  const auto bytes = read_file_bytes(file_name, object_file_limit, error);
  if (!bytes) return false;
  if (read_3d_plot_parameters(*bytes, para, parameter_axis)) return true;
  if (error) *error = "The file " + file_name + " is not a 3-D plot parameter file of this program, or it is damaged.";
  return false;
}

bool save_3d_plot_parameters(const std::string& file_name, const xy_plotparameter_object& para,
                             const axis_object& parameter_axis) {
  object_stream s;
  para.store_config(s);
  parameter_axis.store_config(s);
  return save_file_atomically(file_name, s.bytes());
}

void set_plot_3d_dialog_handler(plot_3d_dialog_handler handler) { handler_slot() = std::move(handler); }
const plot_3d_dialog_handler& current_plot_3d_dialog_handler() { return handler_slot(); }
