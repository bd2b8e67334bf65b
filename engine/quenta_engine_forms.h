#pragma once
// The engine's two customer-database forms, created on first use, and
// what the spectra list calls on them.

#include <memory>
#include <string>

#include "engine/quenta_access_unit.h"
#include "simulation/spectra_list_unit.h"

class engine_customer_forms : public customer_database_forms {
 public:
  engine_customer_forms();
  ~engine_customer_forms() override;

  std::unique_ptr<Tquenta_halvar_access_form> quenta_halvar_access_form;
  std::unique_ptr<Tquenta_sql_access_form> quenta_sql_access_form;
  // The forms, created when missing (the connection strings from the
  // secret store of the per-user folder).
  Tquenta_halvar_access_form& halvar_form();
  Tquenta_sql_access_form& process_form();
  // Table that takes exported simulated spectra (columns "380" .. "1700").
  std::string process_export_table = "Spectra";

  bool production_table_form_exists() override { return quenta_halvar_access_form != nullptr; }
  bool production_table_fill_field(int plate, int position, const std::string& light_source, const std::string& head,
                                   Tgeneric_y_field& field, std::string* error) override;
  bool production_table_save_field(int plate, int position, float x, float y, const std::string& light_source,
                                   const std::string& head, const std::function<float(float)>& value,
                                   std::string* error) override;
  bool process_database_form_exists() override { return quenta_sql_access_form != nullptr; }
  bool process_database_fill_field(const std::string& load_id, int position_x, int position_y, int run_id,
                                   const std::string& spectrum_name, Tgeneric_y_field& field,
                                   std::string* error) override;
  bool process_database_save_field(const std::string& spectrum_name, const std::function<float(float)>& value,
                                   std::string* error) override;
};
