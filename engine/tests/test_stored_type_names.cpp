// The type names files carry: every type of every family of the type
// registry, as the engine registers them at start-up, is created in the
// engine list that holds that family, stored the way the list stores an item
// (type name, then the object) and read back through the registry into a new
// item. The stored text must be the registered name, the item read back must
// be of that type, and storing it again must give the same bytes. The table
// below pins the stored names per family: they are what files hold, so a
// renamed class or file must never change one of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "acquisition/trigger.h"
#include "core/generations.h"
#include "core/generic_list.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/tests/file_environment.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "engine/tests/user_folders_environment.h"
#include "fitting/distribution_list.h"
#include "fitting/fitting_services.h"
#include "optical_constants/material_list.h"
#include "views/active_stack_views.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

const auto* const env = add_file_environment(new user_folders_environment("stored_types_"));

// The list of the engine (or, for the two root families, a plain list the
// engine owns) whose items are created from a family.
struct family_lists {
  explicit family_lists(TVEXOR_98_main &m)
      : nv_list("Round trip list"), form_list("Round trip list") {
    nv_list.owner = &m;
    form_list.owner = &m;
    if (m.views->page_count() == 0)
      m.views->new_item("View list");
    by_family[nv_list_family] = &nv_list;
    by_family[form_list_family] = &form_list;
    by_family[material_family] = m.the_df_list.get();
    by_family[view_element_family] = m.views->page(0);
    by_family[device_family] = m.the_spectrometers.get();
    by_family[distribution_list_family] = m.distributions.get();
  }
  nv_generic_list nv_list;
  Tgeneric_list form_list;
  std::map<std::string, object_list *> by_family;
};

// The registered type names per family, sorted. Files carry these texts.
const std::map<std::string, std::vector<std::string>> pinned_type_names = {
    {"Tdf_list",
     {"Add susceptibilities", "Bergman representation", "Bruggeman model",
      "Dielectric function model", "Fluorescent material", "Gas",
      "Imported dielectric function", "Interpolate n and k tables",
      "KKR dielectric function", "KKR dielectric function (II)",
      "Looyenga model", "Master model", "Maxwell-Garnett model", "Vacuum"}},
    {"Tgeneric_list",
     {"Field of (x,y)-data", "Field of complex numbers", "Generic vexor object",
      "Single data column field", "Spectra list", "Vexor object"}},
    {"acquisition devices",
     {"Avantes Avaspec USB (int. sphere)",
      "Avantes Avaspec USB triple",
      "Avantes Ethernet",
      "Avantes Ethernet (R, int. sphere)",
      "Avantes Ethernet (int. sphere)",
      "Avantes Ethernet (integrating sphere",
      "Avantes Ethernet double",
      "Avantes Ethernet triple",
      "Avantes NIR",
      "Avantes USB (int. sphere R only)",
      "Avantes USB2",
      "Avantes USB2 Vis/NIR comb.",
      "Avantes USB2 triple",
      "Avantes Vis",
      "Double spectrometer",
      "Dummy spectrometer",
      "Eta 2005",
      "Eta-Optik 2005",
      "Eta-Optik reflectance",
      "Eta-Optik transmittance",
      "File import",
      "File scan",
      "Get simulated spectrum",
      "Kill all and get next file",
      "MINT traverse",
      "Micos corvus x-y-table",
      "MiniScan",
      "MiniScan (customer 1)",
      "Minolta CM-2002",
      "Minolta CM-2600d",
      "OPC client",
      "Ocean Optics reflectance",
      "Ocean Optics transmittance",
      "OceanOptics ADC1000USB",
      "OceanOptics NIR512",
      "OceanOptics Omnidriver",
      "OceanOptics USB2000",
      "OceanOptics USB4000",
      "Public Lab DIY spectrometer",
      "QX-SP color sensor",
      "QX-SP shutter",
      "QX-SP traverse",
      "Speech reader",
      "Trigger",
      "Trinamic traverse",
      "Virtual array spectrometer",
      "ZAMP RGB button",
      "ZAMP camera",
      "ZAMP color sensor",
      "ZAMP dual relay",
      "ZAMP shutter",
      "ZAMP solid state relay",
      "ZAMP temperature sensor",
      "ZAMP traverse",
      "ZAMP trigger",
      "omt USB (single)",
      "tec5 (integrating sphere)",
      "tec5 (integrating sphere, R)",
      "tec5 USB (double)",
      "tec5 USB (single)",
      "tec5 USB (triple)",
      "zezez"}},
    {"nv_distribution_list",
     {"Absorption distribution", "Electric field distribution",
      "Local absorption", "Local field", "Opt. growth mon. (time)",
      "Optical growth monitor", "TIRK etching monitor"}},
    {"nv_generic_list",
     {"Field of complex numbers", "Generic vexor object",
      "Single data column field", "Vexor object"}},
    {"view elements",
     {"Acquire button",
      "Active Grid",
      "Active layer stack view",
      "Active material list view",
      "Automation button",
      "Background",
      "Batch control graph (columns)",
      "Batch control graph (rows)",
      "Beam",
      "Bitmap view",
      "Bitmap view (no stretch)",
      "Clock view",
      "Color gradient (horizontal)",
      "Color gradient (vertical)",
      "Database path view",
      "Detector",
      "Deviation view",
      "Download configuration",
      "Ellipse",
      "Error messages view",
      "External file action",
      "External fit view",
      "Field view",
      "Final number view",
      "Fit parameter set view",
      "Fit parameters",
      "Glazing view",
      "Goniometer",
      "Grid",
      "Horizontal bar",
      "Integral quantity view",
      "Jump to FTP configuration",
      "Jump to configuration",
      "Jump to configuration list",
      "Jump to database configuration",
      "Jump to view",
      "Label",
      "Launch external file",
      "Launch file in presentation folder",
      "Layer stack view",
      "Layer view",
      "Light source",
      "Lines",
      "List view",
      "Measurement series",
      "Memory usage view",
      "Metafile view",
      "Multiple spectra view",
      "Next configuration button",
      "Next view button",
      "Optical function view",
      "Parameter animation button",
      "Parameter fluctuation button",
      "Parameter slider",
      "Parameter variation button",
      "Parameter view",
      "Plateau",
      "Polygon",
      "Presentation control",
      "Presentation page link",
      "Previous configuration button",
      "Previous view button",
      "Project control",
      "Project page link",
      "Rating view",
      "Rectangle",
      "Sample view",
      "Script",
      "Script collection",
      "Script grid",
      "Slide show",
      "Special computation view",
      "Spectrometer status",
      "Spectrometer view",
      "Start button",
      "Start/Stop action text",
      "Text view",
      "Version view",
      "Vertical bar",
      "Video view",
      "Workbook graph (columns)",
      "Workbook graph (rows)",
      "Workbook text"}},
};

// Registered names that create a type storing itself under another name: the
// roots, older names and the other of two twin names, read but never written.
const std::map<std::pair<std::string, std::string>, std::string>
    read_only_names = {
        {{"nv_generic_list", "Generic vexor object"}, "Vexor object"},
        {{"Tgeneric_list", "Generic vexor object"}, "Vexor object"},
        {{"acquisition devices", "Trigger"}, "ZAMP trigger"},
        {{"acquisition devices", "QX-SP shutter"}, "ZAMP shutter"},
        {{"acquisition devices", "QX-SP traverse"}, "ZAMP traverse"},
        {{"acquisition devices", "QX-SP color sensor"}, "ZAMP color sensor"},
        {{"acquisition devices", "Eta 2005"}, "Eta-Optik 2005"},
        {{"acquisition devices", "Avantes Ethernet (integrating sphere"},
         "Avantes Ethernet (R, int. sphe"},
        {{"view elements", "Project control"}, "Presentation control"},
        {{"view elements", "Launch file in presentation folder"},
         "External file action"},
        {{"view elements", "Presentation page link"}, "Project page link"},
};

// The text a type of a family is stored under: a type name field holds at
// most 30 characters.
std::string expected_stored_name(const std::string &family,
                                 const std::string &type) {
  auto alias = read_only_names.find({family, type});
  return alias != read_only_names.end() ? alias->second : type.substr(0, 30);
}

std::vector<std::uint8_t> stored_item(object_list &list, int i) {
  object_stream s;
  list.store_action(i, s);
  return s.take_bytes();
}

// Where two records first differ, for the failure message.
std::string first_difference(const std::vector<std::uint8_t> &a,
                             const std::vector<std::uint8_t> &b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k])
    ++k;
  return "sizes " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(k);
}

} // namespace

TEST(StoredTypeNames, EveryRegisteredTypeStoresItsNameAndReloadsItsOwnRecord) {
  TVEXOR_98_main m;
  family_lists lists(m);
  const float saved_generation = file_object_version;
  file_object_version = program_object_version;
  for (const std::string &family : object_types().families()) {
    SCOPED_TRACE(family);
    object_list *list =
        lists.by_family.count(family) ? lists.by_family[family] : nullptr;
    ASSERT_NE(list, nullptr) << "no engine list holds the family " << family;
    for (const std::string &type : object_types().type_names(family)) {
      SCOPED_TRACE(type);
      ASSERT_NE(object_types().create(family, type, "Probe"), nullptr);
      list->grid_row = 0;
      vexor_object *item = list->new_item(type);
      ASSERT_NE(item, nullptr);
      const int i = list->index_of(item);
      ASSERT_GE(i, 0);
      std::vector<std::uint8_t> first;
      try {
        first = stored_item(*list, i);
      } catch (const std::exception &e) {
        ADD_FAILURE() << "not stored: " << e.what();
        continue;
      }
      object_stream head(first);
      const std::string stored_name = read_type_name(head);
      EXPECT_EQ(stored_name, expected_stored_name(family, type));
      // The record read back into a new item of the same list.
      list->the_list.erase(list->the_list.begin() + i);
      const int j = list->item_count();
      object_stream in(first);
      try {
        list->load_action(j, in);
      } catch (const std::exception &e) {
        ADD_FAILURE() << "not read back: " << e.what();
        continue;
      }
      EXPECT_TRUE(in.at_end()) << in.remaining() << " bytes left unread";
      vexor_object *back = list->item_of_row(j + 1);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->type_spec, stored_name);
      const std::vector<std::uint8_t> again = stored_item(*list, j);
      EXPECT_TRUE(again == first)
          << "stored again differently: " << first_difference(first, again);
      list->the_list.erase(list->the_list.begin() + j);
    }
  }
  file_object_version = saved_generation;
}

TEST(StoredTypeNames, EveryFamilyKnowsExactlyThePinnedNames) {
  TVEXOR_98_main m; // registers every subsystem's types as at start-up
  std::map<std::string, std::vector<std::string>> registered;
  for (const std::string &family : object_types().families()) {
    std::vector<std::string> names = object_types().type_names(family);
    std::sort(names.begin(), names.end());
    registered[family] = names;
  }
  EXPECT_EQ(registered, pinned_type_names);
  // Every stored-under name is (the first 30 characters of) a name of the
  // family.
  for (const auto &[key, stored] : read_only_names) {
    SCOPED_TRACE(key.first + ": " + key.second);
    EXPECT_TRUE(object_types().knows(key.first, key.second));
    const auto names = object_types().type_names(key.first);
    EXPECT_TRUE(
        std::any_of(names.begin(), names.end(), [&](const std::string &n) {
          return n.substr(0, 30) == stored;
        }));
  }
}

// Values a person chose, in the records that lost them: the cell and line
// colours of a material list view drawn without colour functions, and the
// scripts of a trigger stored as the last record of its stream.
TEST(StoredTypeNames, ChosenColoursAndTriggerScriptsSurviveTheirRecords) {
  TVEXOR_98_main m;
  family_lists lists(m);
  const float saved_generation = file_object_version;
  file_object_version = program_object_version;
  const auto reload = [](object_list &list,
                         vexor_object *item) -> vexor_object * {
    const int i = list.index_of(item);
    const std::vector<std::uint8_t> record = stored_item(list, i);
    list.the_list.erase(list.the_list.begin() + i);
    object_stream in(record);
    const int j = list.item_count();
    list.load_action(j, in);
    EXPECT_TRUE(in.at_end());
    return list.item_of_row(j + 1);
  };

  object_list &page = *lists.by_family[view_element_family];
  page.grid_row = 0;
  auto *view = dynamic_cast<active_material_list_view *>(
      page.new_item("Active material list view"));
  ASSERT_NE(view, nullptr);
  view->use_functions = false;
  view->set_fill_color_array(true);
  view->line_color = 0x123456;
  view->fill_color[0][0] = 0xABCDEF;
  view->fill_color[9][4] = 0x00FF00;
  auto *view_back =
      dynamic_cast<active_material_list_view *>(reload(page, view));
  ASSERT_NE(view_back, nullptr);
  EXPECT_EQ(view_back->line_color, 0x123456u);
  EXPECT_EQ(view_back->fill_color.at(0).at(0), 0xABCDEFu);
  EXPECT_EQ(view_back->fill_color.at(9).at(4), 0x00FF00u);

  object_list &devices = *lists.by_family[device_family];
  devices.grid_row = 0;
  auto *trigger =
      dynamic_cast<zamp_trigger *>(devices.new_item("ZAMP trigger"));
  ASSERT_NE(trigger, nullptr);
  trigger->scripts_below_threshold = {"below 1", "below 2", "below 3"};
  trigger->scripts_above_threshold = {"above 1"};
  auto *trigger_back = dynamic_cast<zamp_trigger *>(reload(devices, trigger));
  ASSERT_NE(trigger_back, nullptr);
  EXPECT_EQ(trigger_back->scripts_below_threshold,
            (std::vector<std::string>{"below 1", "below 2", "below 3"}));
  EXPECT_EQ(trigger_back->scripts_above_threshold,
            std::vector<std::string>{"above 1"});
  file_object_version = saved_generation;
}
