#pragma once
// The designer's stack protection tool and the stack-file settings read at
// start-up.
//
// A protected stack file ".lsp" made from a binary stack file F ".lsb":
//   F's generation (4 bytes) | protection flag 1 | trunc(M) filler bytes |
//   the first 10 characters of the password, zero-padded | trunc(frac(M) 100)
//   filler bytes | F after its generation and flag,
// filler bytes random in 0 .. 254; the text stack file ".ls" of the same
// name then holds the single line "Protected". The format keeps the
// password as it stands (the layer stacks' reader compares it); it keeps a
// design from being read casually, it is no encryption.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class TVEXOR_98_main;

// The protected bytes; empty when F is shorter than its 5 header bytes.
std::vector<std::uint8_t> protected_stack_bytes(const std::vector<std::uint8_t>& binary_stack, float magic_number,
                                                const std::string& password, std::mt19937& random);
// Writes F's ".lsp" and ".ls" (and deletes F when asked); false with *error.
bool protect_stack_file(const std::string& lsb_file, float magic_number, const std::string& password,
                        bool delete_original, std::mt19937& random, std::string* error = nullptr);
// Every ".lsb" file of a folder; answers how many were protected.
int protect_stacks_in_folder(const std::string& folder, float magic_number, const std::string& password,
                             bool delete_originals, std::mt19937& random);
// The menu command "Protect stored stacks in folder" (asks magic number,
// password, folders and whether to delete the originals).
void protect_stacks_menu_itemClick(TVEXOR_98_main& m);

// Start-up: the magic number, key and password with which protected stack
// files are read, from "default_values.ini" of the per-user folder and the
// secret store.
void load_stack_file_settings_at_start_up();
