#pragma once
// Layer stack definition files (operations of Tlayer_controller, declared in
// layers/layer_stack.h):
//   ".ls"  text: line 1 the number of layer lines (or "Binary" / "Protected",
//          naming the ".lsb" / ".lsp" file of the same name), then one layer
//          info line per layer (tab-separated fields, field 0 the type name),
//          8-bit text with CR LF line ends;
//   ".lsb" binary and ".lsp" protected, little-endian:
//          generation G (Single) | protection flag byte (G above 3.25, or a
//          ".lsp" file) | when protected: trunc(M) filler bytes, 10 password
//          bytes (zero-padded), trunc(frac(M) x 100) filler bytes | header
//          stream string (G above 3.03: "Test" above 3.37, else the program
//          name enciphered) | layer count int32 | per layer its info line
//          (stream string, enciphered when G is 3.37 or lower), the full
//          record of a measured coating, and above 3.37 the K and S field of
//          a scattering layer.
// Enciphering is RC4 (core/text_cipher.h) of the 8-bit text under the
// stack-file key. The key, the reading magic number M and the reading
// password are settings (below); the built-in key stays the default so that
// files written with it open. Files are written atomically; a file that
// cannot be read, or a protected file whose password or magic number does
// not match, leaves the stack as it was and says so.

#include <optional>
#include <string>

#include "core/settings_pairs.h"

class secret_store;
class user_interaction;

// The key of files up to generation 3.37: 18 characters of 8-bit text.
inline constexpr const char* default_stack_file_key = "ThinFilmStackKey7\xE9";

struct layer_stack_file_settings {
  std::string stack_file_key = default_stack_file_key;  // 8-bit text
  float magic_number = 0.0f;                            // M with which protected files are read
  std::string password;                                 // 8-bit text, protected files are read with it
  float proposed_magic_number = 2.5f;                   // proposal of the save dialog
};

// The program-wide settings of stack files.
layer_stack_file_settings& layer_stack_files_settings();

// Settings keys; the password is kept in the secret store under its key,
// never in a settings file.
inline constexpr const char* key_stack_file_key = "layer stack file key";
inline constexpr const char* key_layer_controller_magic_number = "layer controller magic number";
inline constexpr const char* key_proposed_magic_number = "layer stack proposed magic number";
inline constexpr const char* secret_layer_controller_password = "layer controller password";

// Takes the settings from a settings list (missing keys keep their values)
// and the password from the secret store when one is given.
void load_layer_stack_file_settings(const settings_lines& list, const secret_store* secrets,
                                    layer_stack_file_settings& s = layer_stack_files_settings());

// What a protected stack file is written with: the magic number (greater
// than 0, held by a Single; the settings' proposal is offered) and the
// password, asked through `ui`; nothing when either question is cancelled.
struct stack_protection_answers {
  float magic_number = 0.0f;
  std::string password;
};
std::optional<stack_protection_answers> ask_stack_protection(user_interaction& ui);

// Filler counts of a magic number: trunc(M) and trunc(frac(M) x 100),
// computed from the Single's exact value in double precision.
int magic_leading_count(float magic_number);
int magic_trailing_count(float magic_number);
