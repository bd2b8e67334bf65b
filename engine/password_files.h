#pragma once
// Password files and the configuration lock.
//
// A password file keeps one short text (a connection string, a profile
// field) among filler words:
//   Single generation | 187 filler Singles | uint16 n | n x (7 filler Singles,
//   the character as a stream string of the writer's generation)
// so a text of n characters written by this program takes 754 + 34 n bytes.
// The file is written readable by its owner only (mode 0600); that is the
// per-user protection of new files. Files of every generation are read.
//
// The configuration lock keeps the one-way (PBKDF2) form of its password
// (views/password_hash.h); an older configuration with a clear password
// still opens and is converted when it is saved.

#include <optional>
#include <string>

// Writes the text; false with *error when the file cannot be written.
bool write_password_to_file(const std::string& text, const std::string& file_name, std::string* error = nullptr);
// The text of the file; nothing when it is missing, unreadable or ends early.
std::optional<std::string> read_password_from_file(const std::string& file_name, std::string* error = nullptr);

// True at once for an empty lock; otherwise asks for the password ("Password
// Dialog", "Enter password:") and is true only for the right one.
bool check_password(const std::string& lock);
// The dialog step of check_password with a given label.
bool verify_password_dialog(const std::string& lock, const std::string& label = "Enter password:");
// Asks for the old password, then twice for the new one; the lock takes the
// stored form of the new password when both entries agree. True when changed.
bool change_password(std::string& lock);
