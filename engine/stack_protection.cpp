#include "engine/stack_protection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/secret_store.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/layer_stack_files.h"

namespace fs = std::filesystem;

namespace {
// Binary stack files hold the layers with their tabulated materials: a few
// megabytes for the largest designs.
constexpr file_size_limit stack_file_limit{std::uint64_t{64} << 20, "stack file"};
}  // namespace

std::vector<std::uint8_t> protected_stack_bytes(const std::vector<std::uint8_t>& f, float magic_number,
                                                const std::string& password, std::mt19937& random) {
  if (f.size() < 5) return {};
  std::uniform_int_distribution<int> filler(0, 254);
  std::vector<std::uint8_t> out(f.begin(), f.begin() + 4);
  out.push_back(1);
  for (int i = 0; i < magic_leading_count(magic_number); ++i) out.push_back(static_cast<std::uint8_t>(filler(random)));
  for (std::size_t i = 0; i < 10; ++i) out.push_back(i < password.size() ? static_cast<std::uint8_t>(password[i]) : 0);
  for (int i = 0; i < magic_trailing_count(magic_number); ++i) out.push_back(static_cast<std::uint8_t>(filler(random)));
  out.insert(out.end(), f.begin() + 5, f.end());
  return out;
}

bool protect_stack_file(const std::string& lsb_file, float magic_number, const std::string& password,
                        bool delete_original, std::mt19937& random, std::string* error) {
  const auto bytes = read_file_bytes(lsb_file, stack_file_limit, error);
  if (!bytes) return false;
  const auto out = protected_stack_bytes(*bytes, magic_number, password, random);
  if (out.empty()) {
    if (error) *error = lsb_file + " is too short to be a binary stack file.";
    return false;
  }
  fs::path p(lsb_file);
  if (!save_file_atomically(p.replace_extension(".lsp").string(), out, error)) return false;
  if (!save_file_atomically(p.replace_extension(".ls").string(), std::string("Protected\r\n"), error)) return false;
  std::error_code ec;
  if (delete_original) fs::remove(lsb_file, ec);
  return true;
}

int protect_stacks_in_folder(const std::string& folder, float magic_number, const std::string& password,
                             bool delete_originals, std::mt19937& random) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file() && lower_case(e.path().extension().string()) == ".lsb") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int done = 0;
  for (const fs::path& f : files) {
    std::string error;
    if (protect_stack_file(f.string(), magic_number, password, delete_originals, random, &error)) {
      ++done;
    } else {
      show_error_message(error);
      break;
    }
  }
  return done;
}

void protect_stacks_menu_itemClick(TVEXOR_98_main&) {
  user_interaction& ui = user_interaction_service();
  const auto protection = ask_stack_protection(ui);
  if (!protection) return;
  std::mt19937 random(std::random_device{}());
  do {
    const auto folder = ui.choose_folder("Select folder with stacks to protect", "");
    const bool remove = ui.confirm("Protect stacks ... ", "Delete original files?", false);
    if (folder && !folder->empty())
      protect_stacks_in_folder(*folder, protection->magic_number, protection->password, remove, random);
  } while (ui.confirm("Protect stacks ... ", "Process another folder?", false));
}

void load_stack_file_settings_at_start_up() {
  settings_lines list;
  const std::string file = (fs::path(application_directory()) / default_values_file_name).string();
  std::error_code ec;
  if (fs::exists(file, ec)) read_settings_file(file, list);
  const secret_store secrets;
  load_layer_stack_file_settings(list, &secrets);
}
