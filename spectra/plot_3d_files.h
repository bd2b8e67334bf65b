#pragma once
// ".3d" plot parameter files of the collector's 3-D views: the plot
// parameter record of the graph (title, modes, pens, spectral and value
// axes) followed by the record of the parameter axis, each in the stream
// layout of core/plot_parameters.h. The file carries no generation of its
// own; this program writes it in the layout of the generation it writes and
// reads it in that same layout, so that its files always read back.
//
// The collector's plot parameter dialog: the windows install a handler that
// shows the "3D plot parameters" dialog; without one (tests of the model,
// hidden engines) no dialog opens and the parameters stay.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class axis_object;
class xy_plotparameter_object;

// Reads both records from the bytes of a file; all or nothing: on failure
// (short or damaged data) the objects stay as they were and the result is false.
bool read_3d_plot_parameters(const std::vector<std::uint8_t>& bytes, xy_plotparameter_object& para,
                             axis_object& parameter_axis);
// Reads the file (at most the object file limit); on failure *error, when
// given, says why in a sentence naming the file (it could not be read, is
// too large, or is damaged).
bool load_3d_plot_parameters(const std::string& file_name, xy_plotparameter_object& para, axis_object& parameter_axis,
                             std::string* error = nullptr);
// Writes the file anew (atomically); false when it cannot be written.
bool save_3d_plot_parameters(const std::string& file_name, const xy_plotparameter_object& para,
                             const axis_object& parameter_axis);

// The dialog: edits the parameters and the parameter axis in place and
// answers whether the entries were valid; nothing after Cancel.
using plot_3d_dialog_handler = std::function<std::optional<bool>(xy_plotparameter_object&, axis_object&)>;
void set_plot_3d_dialog_handler(plot_3d_dialog_handler handler);
const plot_3d_dialog_handler& current_plot_3d_dialog_handler();
