#pragma once
// Drag and drop between objects: a node of the object tree dragged onto the
// window of another object wires models together. The window side works out
// what was dragged (drag_source_of) and what lies under the mouse where the
// drag ended (a drop_target); process_dragdrop routes the drop by the kind
// of that control through the rule groups, in order:
//   A  a grid: of a view page (the element in the row takes the source, or a
//      new element is made for it), of the fit parameter list (fit
//      parameters from the source's parameters), of a layer stack (a
//      material becomes the material of the layer in the row);
//   B  a label of a spectrum window (a layer stack becomes the spectrum's
//      stack);
//   C  a spectrum window itself (a device becomes its spectrometer, a stack
//      its stack);
//   D  the database grids: a material onto the material database window's
//      grid is exported into its folder; onto the configuration database
//      window's "material_selection" into the database's material tables; a
//      layer stack onto its "layer_stack_selection" into its layer stack
//      table.
// A channel of a device dragged from the device list window goes to a
// spectrum (the spectra list's grid row, or a spectrum window: the device
// and channel become the spectrum's spectrometer and recording) or to the
// spectrometer view element in a page's grid row (it takes the device).
// Parameters of a term dragged out of a model's term grid (the model as
// source, the term as sub-item, the meant parameters listed) go to the
// grid of the fit parameter list (one fit parameter each), to the grid of a
// view page (one parameter view each), and, one parameter only, to a
// simulated spectrum's window or a slider window: a fit parameter and its
// slider, which the window side places at the drop point.
// A row of the integral quantity list goes to a page: onto the grid of its
// elements (a new integral quantity view showing the quantity) or onto the
// page image of the main window (the same, at the drop position).
// The first rule that takes the drop ends the routing; none reports an error.

#include <string>
#include <vector>

class TVEXOR_98_main;
class vexor_object;
class integral_quantity;

struct drag_source {
  vexor_object* source = nullptr;
  // A dragged row of the integral quantity list (source none) and its quantity, none for an empty row.
  bool quantity_row = false;
  integral_quantity* quantity = nullptr;
  std::string sub_item_name;  // caption of a device's sub-item, else empty
  int sub_item_index = -1;    // layer or term inside its parent; -1 whole object; 0 node without parent object
  int channel = 0;            // a device's channel dragged from the device list window (from 1), else 0
  std::vector<int> term_parameters;  // parameters (from 1) of the term dragged from a term grid, else empty
};

// From the dragged node's object, its parent node's object and the node's
// caption and row below its parent. Nothing (source none) for a node
// without object under a parent without object, and for a term of a
// controller without owner.
drag_source drag_source_of(TVEXOR_98_main& m, vexor_object* node_object, vexor_object* parent_object,
                           const std::string& caption, int row_in_parent);

struct drop_target {
  enum class control { none, grid, label, window, string_grid, data_grid, page_image, slider };
  control kind = control::none;
  vexor_object* window_object = nullptr;  // the object whose window holds the control (the page of a page image)
  std::string name;                       // the control's name (labels, data grids)
  int row = -1;                           // grid row under the mouse, 0 = header row
};

// Term parameters dragged out of a term grid: the mime text "material
// position;term position;p1,p2,..." (positions from 0, parameters from 1).
// Source none when the material list holds no model at that position or
// the text does not parse.
drag_source term_parameters_source(TVEXOR_98_main& m, const std::string& text);

// The drag of a layer row of a stack window ("running index, count" of
// the layer in the global layer numbering): the stack and the layer's
// position in it (source none when no stack holds that layer).
drag_source layer_row_source(TVEXOR_98_main& m, int running_index);

// The device and channel become the spectrum's spectrometer and recording;
// the user is told "Spectrometer <device> (recording <name>) assigned to
// spectrum <spectrum>!".
class TSpectrum_simulation;
class generic_spectrometer;
void assign_spectrometer(TVEXOR_98_main& m, TSpectrum_simulation& spectrum, generic_spectrometer& device, int channel);

// Routes one drop; true when a rule took it. x, y: the mouse position in
// the target's pixels (a new page element is placed at (30, 30)).
bool process_dragdrop(TVEXOR_98_main& m, const drag_source& source, const drop_target& target, int x, int y);
