/*
 * Keeps the climate values behind a dialog as editor texts in two parallel groups, basic and
 * iso52022. Choosing a named climate fills the texts of its group and locks the editors, while the
 * user climate unlocks them. Numbers enter through set_values and come back through get_values,
 * with values_ok telling beforehand whether each text converts.
 */
#include "integral_quantities/temperature_settings.h"


#include "core/text_routines.h"
#include "core/word_table.h"

namespace {

std::string fixed0(float v) { return trim(single_to_string(v, 1, 0)); }

}  // namespace

const std::vector<std::string>& Ttemperature_settings_dialog::climate_items() {
  static const std::vector<std::string> items{"User climate", "Summer 1", "Summer 2", "Winter 1", "Winter 2"};
  return items;
}

Ttemperature_settings_dialog::Ttemperature_settings_dialog() { set_default_values(); }

void Ttemperature_settings_dialog::set_default_values() {
  const std::array<climate_values, 4> named{{{24, 30, 8, 12, 600}, {26, 38, 8, 12, 1000},
                                             {20, -10, 8, 20, 200}, {20, -20, 8, 20, 100}}};
  basic.named = named;
  iso52022.named = named;
}

void Ttemperature_settings_dialog::group::combo_change() {
  // The text mapped back to its nickname through the word table, and as it
  // stands; both upper-cased.
  std::string nick = combo_text;
  // Without a word table, or when it knows no nickname, the shown text itself is compared.
  if (translations) {
    const std::string n = translations->nickname(combo_text, language);
    if (!n.empty()) nick = n;
  }
  const std::string a = upper_case(nick), b = upper_case(combo_text);
  // The editor texts stay as they are, so the user starts from the values last shown.
  if (a == "USER CLIMATE" || b == "USER CLIMATE" || b == "BENUTZERDEFINIERT") {
    editors_enabled = true;
    return;
  }
  static const std::array<std::pair<const char*, const char*>, 4> names{
      {{"SUMMER 1", "SOMMER 1"}, {"SUMMER 2", "SOMMER 2"}, {"WINTER 1", "WINTER 1"}, {"WINTER 2", "WINTER 2"}}};
  // The position in names selects the entry of named, so both must keep the same order; an
  // unmatched text changes nothing.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (a == names[i].first || b == names[i].first || b == names[i].second) {
      const climate_values& c = named[i];
      editor_texts = {fixed0(c.ti), fixed0(c.te), fixed0(c.hi), fixed0(c.he), fixed0(c.power)};
      editors_enabled = false;
      return;
    }
  }
}

void Ttemperature_settings_dialog::group::select_climate(const std::string& name) {
  for (const std::string& item : climate_items()) {
    if (equal_ignoring_case(item, name)) {
      // The combo text takes the spelling of the list, then combo_change is called directly to
      // update the editors.
      combo_text = item;
      combo_change();
      return;
    }
  }
}

std::string Ttemperature_settings_dialog::group::selected_parameters() const {
  const auto& t = editor_texts;
  // The order differs from the editors: texts 24, 30, 8, 12, 600 give "(24  8  30  12  600)".
  return "(" + trim(t[0]) + "  " + trim(t[2]) + "  " + trim(t[1]) + "  " + trim(t[3]) + "  " + trim(t[4]) + ")";
}

void Ttemperature_settings_dialog::set_values(const climate_values& b, const climate_values& i) {
  auto fill = [](group& g, const climate_values& c) {
    // Only the texts change; the chosen climate and the editor lock stay.
    g.editor_texts = {single_to_string(c.ti, 6, 1), single_to_string(c.te, 6, 1), single_to_string(c.hi, 6, 1),
                      single_to_string(c.he, 6, 1), single_to_string(c.power, 4, 0)};
  };
  fill(basic, b);
  fill(iso52022, i);
}

void Ttemperature_settings_dialog::get_values(climate_values& b, climate_values& i) const {
  auto read = [](const group& g, climate_values& c) {
    float* fields[5] = {&c.ti, &c.te, &c.hi, &c.he, &c.power};
    for (std::size_t k = 0; k < 5; ++k) {
      float v = 0;
      // A text that does not convert leaves the caller's field untouched, so the fields need
      // values beforehand.
      if (number_from_string(trim(g.editor_texts[k]), v)) *fields[k] = v;
    }
  };
  read(basic, b);
  read(iso52022, i);
}

bool Ttemperature_settings_dialog::values_ok() const {
  for (const group* g : {&basic, &iso52022})
    for (const std::string& t : g->editor_texts) {
      float v = 0;
      if (!number_from_string(trim(t), v)) return false;
    }
  return true;
}
