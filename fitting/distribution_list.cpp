/*
 * Keeps a list of distributions created by type name through the object registry. A new item is
 * named, given the layer stacks and an owner, and only then added to the list, which owns it from
 * there on. Recalculation reaches just the depth distributions set to update automatically.
 */
#include "fitting/distribution_list.h"

#include "core/form_object.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/type_registry.h"
#include "fitting/fitting_services.h"
#include "layers/layer_stack_list.h"

nv_distribution_list::nv_distribution_list(std::string name) : nv_generic_list(std::move(name)) {
  type_spec = "Distribution list";
}

vexor_object* nv_distribution_list::new_item(const std::string& type_name) {
  std::unique_ptr<vexor_object> item = object_types().create(distribution_list_family, type_name, "Dummy name");
  if (!item) {
    const std::string text = "Warning: Object of type " + type_name + " could not be created!";
    // While loading, a type that cannot be created ends the load with an exception; otherwise the
    // user sees a message and the caller gets nullptr.
    if (loading_items_) throw object_load_error(text);
    show_error_message(text);
    return nullptr;
  }
  // A new distribution is named after its type, numbered so that the list
  // tells its rows apart (a loaded one reads its own name afterwards).
  if (!loading_items_) {
    // Takes the lowest free number: with 1 and 3 in use the new item gets 2. The item is not in
    // the list yet, so it cannot clash with itself.
    for (int k = 1;; ++k) {
      const std::string name = type_name + " " + std::to_string(k);
      bool taken = false;
      for (const auto& other : the_list) taken = taken || other->object_name == name;
      if (!taken) {
        item->change_name(name);
        break;
      }
    }
  }
  if (auto* d = dynamic_cast<depth_distribution*>(item.get())) {
    d->set_layer_stacks(layer_stacks);
    // The first stack serves as the default.
    if (layer_stacks && layer_stacks->item_count() > 0) d->set_layer_stack(layer_stacks->stack(0));
  }
  if (auto* form = dynamic_cast<Tgeneric_vexor_object*>(item.get()))
    form->owner_object = this;
  else
    item->owner = this;
  // Taken before the move, which empties item; the caller must not delete it.
  vexor_object* raw = item.get();
  the_list.push_back(std::move(item));
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  if (use_treeview && my_tree_node) raw->create_treeview_item(my_tree_node);
  raw->hide();
  return raw;
}

void nv_distribution_list::load_config(object_stream& stream) {
  refuse_reading_over_items_in_use(*this);  // field views point at the distributions
  nv_generic_list::load_config(stream);
}

void nv_distribution_list::update_data() {
  for (auto& item : the_list)
    if (auto* d = dynamic_cast<depth_distribution*>(item.get()); d && d->automatic_update_checked())
      item->update_data();
}
