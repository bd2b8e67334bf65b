/*
 * Passes the view operations to the shared field helpers with this field's one plot parameter
 * object; the backup object takes part in the dialog, backup and restore. Both are allocated in
 * the constructor, and backup and restore copy contents between them without exchanging the
 * pointers.
 */
#include "spectra/single_graph_field.h"

#include <utility>

#include "core/plot_navigation.h"
#include "spectra/field_graph.h"

template <class Field>
single_graph_field<Field>::single_graph_field(std::string name)
    : Field(std::move(name)),
      plotpara(std::make_unique<xy_plotparameter_object>()),
      plotpara_bu(std::make_unique<xy_plotparameter_object>()) {}

template <class Field>
single_graph_field<Field>::~single_graph_field() = default;

template <class Field>
void single_graph_field<Field>::move_graphic_view(int dx, int dy) {
  field_move(*this, {plotpara.get()}, dx, dy);
}

template <class Field>
void single_graph_field<Field>::zoom_graphic_view(bool in) {
  field_key_zoom(*this, {plotpara.get()}, this->zoom_x, in);
}

template <class Field>
void single_graph_field<Field>::mouse_zoom_graphic_view(int x, int y, unsigned shift, bool in) {
  // The lambda calls the virtual edit_plotparameters, so a derived field's override is the one
  // that runs.
  field_mouse_zoom(*this, {plotpara.get()}, x, y, shift, in, this->direct_plot_on_paint,
                   [this] { edit_plotparameters(); });
}

template <class Field>
std::string single_graph_field<Field>::cursor_position(float x, float y) {
  // y counts from the top and is flipped here: 0.25 on a drawing 20 high gives 15.
  return cursor_text(*plotpara, x * reasonable_field_width(), (1.0f - y) * reasonable_field_height());
}

template <class Field>
void single_graph_field<Field>::edit_plotparameters() {
  field_edit_plot_parameters(*this, *plotpara, *plotpara_bu);
}

template <class Field>
void single_graph_field<Field>::backup_plotparas() {
  plotpara_bu->copy_from_object(*plotpara);
}

template <class Field>
void single_graph_field<Field>::restore_graphics_parameters() {
  plotpara->copy_from_object(*plotpara_bu);
  redraw_field(*this);
}

// The member definitions are in this file alone, so another Field type needs its own line here to
// link.
template class single_graph_field<Tgeneric_field>;
template class single_graph_field<nv_generic_field>;
