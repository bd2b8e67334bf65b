#pragma once
// Protection of secrets kept in settings files (connection strings that can
// hold a password). A secret is stored as "protected:" followed by the hex
// text of a random nonce and the ChaCha20 cipher text; the 256-bit key lives
// in the per-user folder in ".settings_key", readable by its owner only, and
// is made on first use. A copied settings file alone therefore reveals
// nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view protected_secret_prefix = "protected:";
inline constexpr const char* secret_key_file_name = ".settings_key";

// The protected form of a secret, or nothing (with *error) when the key
// cannot be made or read. An empty secret stays empty.
std::optional<std::string> protect_secret(std::string_view plain, const std::string& key_folder,
                                          std::string* error = nullptr);
// The secret of a protected value line; a line not in protected form (or one
// that this user's key does not open) is returned unchanged.
std::string unprotect_secret(std::string_view line, const std::string& key_folder);

// ChaCha20 (RFC 8439): XORs the key stream from block `counter` on into data.
void chacha20_xor(const std::uint8_t key[32], const std::uint8_t nonce[12], std::uint32_t counter, std::uint8_t* data,
                  std::size_t size);
