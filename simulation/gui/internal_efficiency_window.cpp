/*
 * Shows the internal emission spectrum and forwards its window commands to the record of the
 * object. The record does the calculation and the window then refreshes.
 */
#include "simulation/gui/internal_efficiency_window.h"

#include "core/message_board.h"
#include "optical_constants/susceptibility_list.h"

Tv_internal_efficiency::Tv_internal_efficiency(TPL_internal_efficiency& e)
    : y_field_window<Tgeneric_y_field>(e), efficiency(e) {
  setWindowTitle(QStringLiteral("Internal efficiency"));
  add_commands({{"transitions", QString::fromStdString(e.record.transitions_caption), {}, [this] { show_transitions(); }}});
  set_command_handler("update", [this] {
    efficiency.record.recalc();
    refresh();
  });
}

void Tv_internal_efficiency::show_transitions() { efficiency.record.my_PL_transitions->show_in_new_window(); }

// The check comes first because the imported data need exactly one target in the list. The base
// import fills the displayed spectrum, copy_spectrum() lets the record take it over, and the
// refresh has to follow both.
void Tv_internal_efficiency::import_from_file() {
  if (!efficiency.record.list_has_unique_import_spectrum_object()) {
    show_error_message(no_unique_import_target_message);
    return;
  }
  y_field_window<Tgeneric_y_field>::import_from_file();
  efficiency.record.copy_spectrum();
  refresh();
}

void Tv_internal_efficiency::data_from_clipboard() {
  efficiency.record.import_data_from_clipboard();
  refresh();
}

void install_internal_efficiency_window() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* e = dynamic_cast<TPL_internal_efficiency*>(&o)) return std::make_unique<Tv_internal_efficiency>(*e);
    return nullptr;
  });
}
