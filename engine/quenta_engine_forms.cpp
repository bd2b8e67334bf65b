/*
 * Passes the spectra list's requests to load and save spectra on to two database forms, one for
 * the production table and one for the process database. Each request fetches its form through
 * halvar_form() or process_form(), which build it on first use and hand back the same object
 * afterwards. The form's success flag and error text return to the caller unchanged.
 */
#include "engine/quenta_engine_forms.h"

#include "core/secret_store.h"

engine_customer_forms::engine_customer_forms() = default;
engine_customer_forms::~engine_customer_forms() = default;

// The secret store is handed over once, at creation. The reference stays valid as long as the
// owning pointer is not reset; after a reset the next call builds a new form.
Tquenta_halvar_access_form& engine_customer_forms::halvar_form() {
  if (!quenta_halvar_access_form) {
    quenta_halvar_access_form = std::make_unique<Tquenta_halvar_access_form>();
    quenta_halvar_access_form->form_create(secret_store());
  }
  return *quenta_halvar_access_form;
}

// Independent of the other form: using one database leaves the other form uncreated.
Tquenta_sql_access_form& engine_customer_forms::process_form() {
  if (!quenta_sql_access_form) {
    quenta_sql_access_form = std::make_unique<Tquenta_sql_access_form>();
    quenta_sql_access_form->form_create(secret_store());
  }
  return *quenta_sql_access_form;
}

// Even a request that fails creates the form, so production_table_form_exists() is true from then
// on.
bool engine_customer_forms::production_table_fill_field(int plate, int position, const std::string& light_source,
                                                        const std::string& head, Tgeneric_y_field& field,
                                                        std::string* error) {
  return halvar_form().fill_field(plate, position, light_source, head, field, error);
}

bool engine_customer_forms::production_table_save_field(int plate, int position, float x, float y,
                                                        const std::string& light_source, const std::string& head,
                                                        const std::function<float(float)>& value,
                                                        std::string* error) {
  return halvar_form().save_field(plate, position, x, y, light_source, head, value, error);
}

bool engine_customer_forms::process_database_fill_field(const std::string& load_id, int position_x, int position_y,
                                                        int run_id, const std::string& spectrum_name,
                                                        Tgeneric_y_field& field, std::string* error) {
  return process_form().fill_field(load_id, position_x, position_y, run_id, spectrum_name, field, error);
}

// The spectrum name plays no part here. The target is process_export_table, read at each call, so
// a changed table name applies from the next save.
bool engine_customer_forms::process_database_save_field(const std::string& /*spectrum_name*/,
                                                        const std::function<float(float)>& value,
                                                        std::string* error) {
  return process_form().save_field(process_export_table, value, error);
}
