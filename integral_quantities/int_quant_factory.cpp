// The type names the integral quantity list creates, and its type selection.
#include <functional>
#include <utility>

#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_cri.h"
#include "integral_quantities/int_quant_spectrum_product.h"
#include "integral_quantities/int_quant_stack.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/integral_quantities.h"
#include "integral_quantities/int_quant_weighting.h"
#include "integral_quantities/virtual_tower.h"

namespace {

using creator = std::function<std::unique_ptr<integral_quantity>()>;

// Wraps the construction of one T in a callable for the table. The arguments are taken by value,
// so a string literal arrives as a pointer, and [=] copies them into the closure. A pointer
// argument must therefore outlive the table; a literal does, the c_str() of a local string does
// not.
template <class T, class... A>
creator make(A... args) {
  // Each call builds a fresh object from the stored copies, so quantities created under the same
  // name share nothing through the table.
  return [=] { return std::unique_ptr<integral_quantity>(std::make_unique<T>(args...)); };
}

// The one place where a type name is tied to a class; creation and the list of names both read it.
// It is built on the first call and constant afterwards, so references into it stay valid until
// the program ends. Several names may lead to one class, but a name must stand here only once: the
// search stops at the first match.
const std::vector<std::pair<std::string, creator>>& factory_table() {
  static const std::vector<std::pair<std::string, creator>> table = [] {
    std::vector<std::pair<std::string, creator>> t;
    // Copies the name into a std::string and moves the creator in. It suits literal names whose
    // constructor arguments can be copied as they are; the pane absorptions below need more and
    // enter the vector directly.
    auto add = [&t](const char* name, creator c) { t.emplace_back(name, std::move(c)); };
    // Spectral weightings.
    add("Light transmittance (D65)", make<light_t_d65>());
    // The name without an illuminant means D65 and gives the same class as the entry above it.
    add("Light transmittance", make<light_t_d65>());
    add("Light transmittance (A)", make<light_t_a>());
    add("Light transmittance (C)", make<light_t_c>());
    add("Light reflectance (D65)", make<light_r_d65>());
    // Differs from the next entry only in the capital R. Names are compared with case, so both
    // spellings need an entry.
    add("Light Reflectance", make<light_r_d65>());
    add("Light reflectance", make<light_r_d65>());
    add("Light reflectance (A)", make<light_r_a>());
    add("Light reflectance (C)", make<light_r_c>());
    add("Light transmittance (NEN 2675)", make<nen2675_t>());
    // The two "direct" names share their classes with the DIN 67507 entries, while EN 410, ISO
    // 9050 and P.Moon have classes of their own.
    add("Solar direct transmittance", make<solar_light_t>());
    add("Solar transmittance (DIN 67507)", make<solar_light_t>());
    add("Solar direct reflectance", make<solar_light_r>());
    add("Solar reflectance (DIN 67507)", make<solar_light_r>());
    add("Solar transmittance (EN 410)", make<solar_light_t_en410>());
    add("Solar reflectance (EN 410)", make<solar_light_r_en410>());
    add("Solar transmittance (ISO 9050)", make<solar_light_t_iso9050>());
    add("Solar reflectance (ISO 9050)", make<solar_light_r_iso9050>());
    add("Solar transmittance (P.Moon)", make<solar_light_t_pm>());
    add("Solar reflectance (P.Moon)", make<solar_light_r_pm>());
    add("UV transmission (EN 410)", make<uv_t>());
    add("UV transmission (ISO 9050)", make<uv_t_iso9050>());
    add("CIE damage factor (ISO 9050)", make<cie_damage_factor_iso9050>());
    add("Skin damage factor (ISO 9050)", make<skin_damage_factor_iso9050>());
    add("UV transm. A (ISO 13837)", make<uv_t_iso13837_A>());
    add("UV transm. B (ISO 13837)", make<uv_t_iso13837_B>());
    add("Direct transm. A (ISO 13837)", make<solar_t_iso13837_A>());
    add("Direct transm. B (ISO 13837)", make<solar_t_iso13837_B>());
    add("Solar reflectance (SolarPACES)", make<ASTM_G173_2003_r>());
    // This name and the next are matched character for character as they stand. Closing the
    // parenthesis or completing the year would make a stored name of this spelling unknown.
    add("Solar reflectance (ASM G173, 2003", make<ASTM_G173_2003_r>());
    add("Solar reflectance ASTM G173, 200", make<ASTM_G173_2003_r>());
    add("NFRC 300-2004 solar average", make<NFRC_300_2004_solar>());
    add("NFRC 300 2004 solar average", make<NFRC_300_2004_solar>());
    add("NFRC 300 2003 solar average", make<NFRC_300_2004_solar>());
    add("NFRC VTc", make<NFRC_VTc>());
    add("Tdw-ISO", make<Tdw_ISO>());
    add("Tdw-K", make<Tdw_K>());
    add("Tuv", make<Tuv>());
    // User-supplied weightings.
    add("Spectrum product", make<spectrum_product>());
    add("My standard", make<my_standard>());
    add("Photocurrent", make<photocurrent>());
    add("EL emission", make<el_emission>());
    // Sound insulation.
    add("Sound insulation Rw", make<sound_insulation_rw>());
    add("Sound insulation", make<sound_insulation_rw>());
    add("Sound insulation Ra", make<sound_insulation_ra>());
    add("Sound insulation Ra,tr", make<sound_insulation_ratr>());
    add("Sound insulation C", make<sound_insulation_c>());
    add("Sound insulation Ctr", make<sound_insulation_ctr>());
    // Stack and formula quantities.
    add("Front pane absorption", make<front_pane_absorption>());
    add("Sheet resistance", make<sheet_resistance>());
    add("Function of int. quant.", make<iq_function>());
    // Colour.
    add("Color coordinate", make<color_coordinate>());
    add("Delta color coordinate", make<delta_color_coordinate>());
    add("Delta E", make<delta_e>());
    add("Color coordinate L*", make<color_L>());
    add("Color coordinate a*", make<color_a>());
    add("Color coordinate b*", make<color_b>());
    add("Color coordinate X", make<color_x>());
    add("Color coordinate Y", make<color_y>());
    add("Color coordinate Z", make<color_z>());
    add("Color coordinate X10", make<color_x10>());
    add("Color coordinate Y10", make<color_y10>());
    add("Color coordinate Z10", make<color_z10>());
    add("Color view", make<color_view>());
    add("Color fluctuation", make<color_fluctuation>());
    add("Color angle variation", make<color_variation>());
    add("Angle variation", make<angle_variation>());
    add("Dominant wavelength", make<dominant_wavelength>());
    add("Purity", make<purity>());
    add("Virtual tower", make<tvirtual_tower_object>());
    add("Color rendering index", make<r_a>());
    // A second name for r_a. Its constructor sets type_spec to "Color rendering index", so an
    // object created under this name carries the other one.
    add("Color matching index", make<r_a>());
    add("Emissivity (normal)", make<emissivity_n>());
    add("Emissivity (effective)", make<emissivity_e>());
    // Thermal quantities.
    add("g (EN 410)", make<g_en410>());
    add("g (ISO 9050)", make<g_iso9050>());
    add("g (DIN 67507)", make<g_din67507>());
    add("qi (EN 410)", make<qi_en410>());
    add("qi (ISO 9050)", make<qi_iso9050>());
    add("qi (DIN 67507)", make<qi_67507>());
    add("qe (EN 410)", make<qe_en410>());
    add("qe (ISO 9050)", make<qe_iso9050>());
    add("qe (DIN 67507)", make<qe_67507>());
    add("b (EN 410)", make<b_en410>());
    add("b (ISO 9050)", make<b_iso9050>());
    add("b (DIN 67507)", make<b_din67507>());
    add("Selectivity (EN 410)", make<selectivity_en410>());
    add("Selectivity (ISO 9050)", make<selectivity_iso9050>());
    add("Selectivity (DIN 67507)", make<selectivity_din67507>());
    static const char* ordinals[6] = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
    {
      // Counts along with the list of standards: 0 for EN 410, 1 for ISO 9050, 2 for DIN 67507.
      // The number goes to the constructor, so reordering the strings would pair names with the
      // wrong standard.
      int standard = 0;
      for (const char* s : {"EN 410", "ISO 9050", "DIN 67507"}) {
        // p is the pane number counted from 1, hence p - 1 for the ordinal. With standard 1 and p
        // = 3 the entry is "Abs. 3rd pane (ISO 9050)"; the two loops give 18 entries.
        for (int p = 1; p <= 6; ++p) {
          const std::string n = std::string("Abs. ") + ordinals[p - 1] + " pane (" + s + ")";
          // The closure keeps its own copy of n and takes c_str() only when it is called. Using
          // make with n.c_str() would store a pointer into a string that dies at the end of this
          // pass.
          t.emplace_back(n, [n, standard, p] {
            return std::unique_ptr<integral_quantity>(std::make_unique<pane_absorption>(n.c_str(), standard, p));
          });
        }
        ++standard;
      }
    }
    add("Temperature 1st pane", make<first_pane_temperature>());
    add("Temperature 2nd pane", make<second_pane_temperature>());
    add("Temperature 3rd pane", make<third_pane_temperature>());
    add("Temperature 4th pane", make<fourth_pane_temperature>());
    add("Temperature 5th pane", make<fifth_pane_temperature>());
    add("Temperature 6th pane", make<sixth_pane_temperature>());
    add("Total transm. A V1 (ISO 13837)", make<total_trans__A_V1_ISO_13837>());
    add("Total transm. A V2 (ISO 13837)", make<total_trans__A_V2_ISO_13837>());
    add("Total transm. A V3 (ISO 13837)", make<total_trans__A_V3_ISO_13837>());
    add("Total transm. A V4 (ISO 13837)", make<total_trans__A_V4_ISO_13837>());
    add("Total transm. B V1 (ISO 13837)", make<total_trans__B_V1_ISO_13837>());
    add("Total transm. B V2 (ISO 13837)", make<total_trans__B_V2_ISO_13837>());
    add("Total transm. B V3 (ISO 13837)", make<total_trans__B_V3_ISO_13837>());
    add("Total transm. B V4 (ISO 13837)", make<total_trans__B_V4_ISO_13837>());
    add("g", make<g>());
    // The only entry made through make with a constructor argument; the closure holds a pointer to
    // the literal.
    add("U", make<u>("U"));
    add("U (10 deg)", make<u_10deg>());
    add("NFRC U-value", make<nfrc_ufactor>());
    add("NFRC Ufactor", make<nfrc_ufactor>());
    add("NFRC U-value (winter)", make<nfrc_ufactor>());
    add("NFRC U-value (summer)", make<nfrc_ufactor_summer>());
    // For the SHGC the name without a season equals the summer entry, whereas the plain U-value
    // above equals the winter one.
    add("NFRC SHGC", make<nfrc_shgc>());
    add("NFRC SHGC (summer)", make<nfrc_shgc>());
    add("NFRC SHGC (winter)", make<nfrc_shgc_winter>());
    add("g_tot (ISO52022-3)", make<g_tot_ISO52022_3>());
    add("g_tot (ISO52022-3, summer)", make<g_tot_ISO52022_3_summer>());
    add("Temperature pane 1 (ISO52022)", make<pane_1_temperature_ISO52022_3>());
    add("Temperature pane 2 (ISO52022)", make<pane_2_temperature_ISO52022_3>());
    add("Temperature pane 3 (ISO52022)", make<pane_3_temperature_ISO52022_3>());
    add("Temperature pane 4 (ISO52022)", make<pane_4_temperature_ISO52022_3>());
    add("Temperature pane 5 (ISO52022)", make<pane_5_temperature_ISO52022_3>());
    add("Temperature pane 6 (ISO52022)", make<pane_6_temperature_ISO52022_3>());
    return t;
  }();
  return table;
}

}  // namespace

// Returns a new object owned by the caller, or null when the name is not in the table, so the
// result must be tested before use. The name must match exactly, including case, blanks and
// parentheses.
std::unique_ptr<integral_quantity> create_integral_quantity(const std::string& type_name) {
  // A linear search in table order.
  for (const auto& [name, make_one] : factory_table())
    if (name == type_name) return make_one();
  return nullptr;
}

// Every name that can be created, alternative spellings included, in table order. The list is
// copied from the table once, so a new table entry appears here by itself.
const std::vector<std::string>& integral_quantity_type_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& entry : factory_table()) n.push_back(entry.first);
    return n;
  }();
  return names;
}

// The names offered for choice, in groups parted by empty strings. An empty entry is a separator
// and no type: creating it gives null. The names are written out apart from the table and nothing
// compares the two, so a renamed type must be changed in both. Alternative spellings and some
// types, such as "Tdw-K", can be created but are not offered.
const std::vector<std::string>& integral_quantity_type_selection() {
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> e;
    auto group = [&e](std::initializer_list<std::string> names) {
      // The separator goes before a group and only when something precedes it, so the list neither
      // starts nor ends with an empty entry.
      if (!e.empty()) e.emplace_back();
      e.insert(e.end(), names.begin(), names.end());
    };
    // Six names of the form pre + ordinal + post + standard + ")". The closing parenthesis is
    // fixed, so post has to open it: "Abs. ", " pane (" and "EN 410" give "Abs. 1st pane (EN
    // 410)".
    auto panes = [](const std::string& standard, const std::string& pre, const std::string& post) {
      std::vector<std::string> v;
      for (const char* o : {"1st", "2nd", "3rd", "4th", "5th", "6th"}) v.push_back(pre + o + post + standard + ")");
      return v;
    };
    // Does the same as group for names put together at run time, since a vector cannot be passed
    // as an initializer_list.
    auto group_v = [&e](const std::vector<std::string>& names) {
      if (!e.empty()) e.emplace_back();
      e.insert(e.end(), names.begin(), names.end());
    };
    group({"Color coordinate", "Delta color coordinate", "Delta E", "Color view", "Color rendering index",
           "Color angle variation", "Color fluctuation"});
    group({"Light transmittance (D65)", "Light transmittance (A)", "Light transmittance (C)",
           "Light reflectance (D65)", "Light reflectance (A)", "Light reflectance (C)"});
    // One group of eight for each standard: solar transmittance, solar reflectance and the six
    // pane absorptions.
    for (const char* s : {"EN 410", "ISO 9050", "DIN 67507"}) {
      std::vector<std::string> v = {std::string("Solar transmittance (") + s + ")",
                                    std::string("Solar reflectance (") + s + ")"};
      for (auto& p : panes(s, "Abs. ", " pane (")) v.push_back(p);
      group_v(v);
    }
    for (const char* ab : {"A", "B"}) {
      std::vector<std::string> v = {std::string("UV transm. ") + ab + " (ISO 13837)",
                                    std::string("Direct transm. ") + ab + " (ISO 13837)"};
      // Adds V1 to V4, for example "Total transm. B V2 (ISO 13837)", which makes six names in each
      // of the two groups.
      for (int k = 1; k <= 4; ++k) v.push_back(std::string("Total transm. ") + ab + " V" + std::to_string(k) + " (ISO 13837)");
      group_v(v);
    }
    group({"Solar reflectance (SolarPACES)"});
    group({"NFRC VTc", "NFRC 300-2004 solar average", "Tdw-ISO", "Tuv", "NFRC U-value (winter)",
           "NFRC U-value (summer)", "NFRC SHGC (winter)", "NFRC SHGC (summer)"});
    group({"Solar transmittance (P.Moon)", "Solar reflectance (P.Moon)"});
    group({"UV transmission (EN 410)", "UV transmission (ISO 9050)"});
    group({"CIE damage factor (ISO 9050)", "Skin damage factor (ISO 9050)"});
    group({"Light transmittance (NEN 2675)"});
    group({"Emissivity (normal)", "Emissivity (effective)"});
    group({"Sheet resistance"});
    // DIN 67507 is left out of this loop because its group follows only after the g_tot entries.
    for (const char* s : {"EN 410", "ISO 9050"})
      group({std::string("g (") + s + ")", std::string("qi (") + s + ")", std::string("qe (") + s + ")",
             std::string("b (") + s + ")", std::string("Selectivity (") + s + ")"});
    group({"g_tot (ISO52022-3)", "g_tot (ISO52022-3, summer)"});
    group({"g (DIN 67507)", "qi (DIN 67507)", "qe (DIN 67507)", "b (DIN 67507)", "Selectivity (DIN 67507)"});
    group({"U", "U (10 deg)"});
    {
      std::vector<std::string> v;
      // Built by hand because these names carry no standard, and panes would append a closing
      // parenthesis.
      for (const char* o : {"1st", "2nd", "3rd", "4th", "5th", "6th"}) v.push_back(std::string("Temperature ") + o + " pane");
      group_v(v);
    }
    {
      std::vector<std::string> v;
      // These names count with digits: "Temperature pane 3 (ISO52022)" and "Temperature 3rd pane"
      // create different classes.
      for (int p = 1; p <= 6; ++p) v.push_back("Temperature pane " + std::to_string(p) + " (ISO52022)");
      group_v(v);
    }
    group({"Spectrum product", "My standard"});
    group({"Photocurrent", "EL emission", "Virtual tower"});
    group({"Dominant wavelength", "Purity"});
    group({"Sound insulation Rw", "Sound insulation Ra", "Sound insulation Ra,tr", "Sound insulation C",
           "Sound insulation Ctr"});
    group({"Angle variation", "Function of int. quant."});
    return e;
  }();
  return entries;
}
