#pragma once
// Secrets (connection strings, passwords) are never written into settings
// files. They live in one file of the per-user folder that only the user
// may read (mode 0600). Nothing is encrypted: the file's permission is the
// protection, so a secret file that others may read, that belongs to
// someone else, or that is not a plain file is refused with a clear message
// rather than used; a secret is then simply not available (there is no
// fallback to clear text anywhere else).
//
// File layout: one line per secret, "name<TAB>value", with backslash,
// tab, line feed and carriage return written as \\ \t \n \r in both parts.

#include <optional>
#include <string>

class secret_store {
 public:
  // The file "secrets" in the per-user folder.
  static std::string default_file();
  secret_store() : secret_store(default_file()) {}
  explicit secret_store(std::string file) : file_(std::move(file)) {}

  // Stores (or replaces) a named secret. The file is rewritten atomically
  // with mode 0600; its folder is created (mode 0700) when missing.
  bool store(const std::string& name, const std::string& value, std::string* error = nullptr);
  // The named secret; nothing when it is not stored or the file is refused
  // (then *error tells why; a missing secret leaves *error empty).
  std::optional<std::string> load(const std::string& name, std::string* error = nullptr) const;
  // Removes a named secret; true when it is gone afterwards.
  bool remove(const std::string& name, std::string* error = nullptr);

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};
