// Password files and the configuration lock.

#include "engine/password_files.h"

#include <random>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"
#include "core/user_interaction.h"
#include "spectra/field_base.h"
#include "views/password_hash.h"

namespace {

// Both filler counts are part of the file format. The writer and the reader share them, so a
// changed value would make existing files unreadable.
constexpr int header_filler_words = 187;
constexpr int character_filler_words = 7;
// The longest text a password file holds (65535 characters) takes 2.4 MB
// in today's form and 19 MB in the oldest (a 260-byte block per character);
// a larger file is no password file.
constexpr file_size_limit password_file_limit{std::uint64_t{32} << 20, "password file"};

// Writes random Singles from 0 up to 1. The reader skips them by length, so their values carry no
// meaning.
void write_filler(object_stream& s, std::mt19937& random, int words) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < words; ++i) s.write_f32(unit(random));
}

}  // namespace

bool write_password_to_file(const std::string& text, const std::string& file_name, std::string* error) {
  const auto chars = utf8_characters(text);
  // The limit comes from the 16-bit count in the file and applies to characters, not bytes: a
  // two-byte UTF-8 letter counts once.
  if (chars.size() > 65535) {
    if (error) *error = "the text is too long";
    return false;
  }
  std::random_device rd;
  std::mt19937 random(rd());
  object_stream s;
  s.write_f32(program_object_version);
  write_filler(s, random, header_filler_words);
  s.write_u16(static_cast<std::uint16_t>(chars.size()));
  for (const auto& c : chars) {
    write_filler(s, random, character_filler_words);
    save_string_to_stream(c, s);
  }
  return save_file_atomically_with_mode(file_name, s.bytes().data(), s.size(), 0600, error);
}

std::optional<std::string> read_password_from_file(const std::string& file_name, std::string* error) {
  auto bytes = read_file_bytes(file_name, password_file_limit, error);
  if (!bytes) return std::nullopt;
  // The generation found in the file is placed in the shared file_object_version while its strings
  // are read. The previous value is put back on success and on failure, so that later readers are
  // not left with this file's generation.
  const float saved = file_object_version;
  try {
    object_stream s(std::move(*bytes));
    file_object_version = s.read_f32();
    s.skip(4 * header_filler_words);
    const std::uint16_t n = s.read_u16();
    std::string text;
    for (int i = 0; i < n; ++i) {
      s.skip(4 * character_filler_words);
      text += read_checked_stream_string(s);
    }
    file_object_version = saved;
    return text;
  } catch (const std::exception& e) {
    // A file that ends early lands here, and the characters gathered so far are dropped.
    file_object_version = saved;
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// A cancelled dialog counts as a wrong password.
bool verify_password_dialog(const std::string& lock, const std::string& label) {
  auto typed = user_interaction_service().input_box("Password Dialog", label, "", input_echo::password);
  return typed && password_hash_matches(lock, *typed);
}

bool check_password(const std::string& lock) { return lock.empty() || verify_password_dialog(lock); }

// The lock is assigned as the last step, so a refusal on the way leaves it as it was. The old
// password is asked through verify_password_dialog and not check_password, so the question also
// appears for an empty lock.
bool change_password(std::string& lock) {
  auto& ui = user_interaction_service();
  auto refuse = [&] {
    ui.show_message("Password Dialog", "Password has not been changed!", message_kind::warning);
    return false;
  };
  if (!verify_password_dialog(lock, "Enter old password:")) return refuse();
  auto first = ui.input_box("Password Dialog", "Enter new password:", "", input_echo::password);
  if (!first) return refuse();
  auto second = ui.input_box("Password Dialog", "Enter new password again:", "", input_echo::password);
  if (!second) return refuse();
  if (*first != *second) {
    ui.show_message("Password Dialog", "No agreement! Password is not changed!", message_kind::warning);
    return false;
  }
  lock = password_hash_form(*first);
  ui.show_message("Password Dialog", "Success!   Password has been changed!", message_kind::information);
  return true;
}
