#pragma once
// One-way form of passwords kept in configuration files (page passwords, the
// configuration lock): PBKDF2-HMAC-SHA256 with a random 16-byte salt,
// written as "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>". A password
// from an older file, still in clear, is recognised as such: it matches by
// plain comparison and is converted the next time it is stored.

#include <string>

// The stored form of a password; an empty password and a text that already
// is a stored form are returned unchanged.
std::string password_hash_form(const std::string& password);
// True when `typed` is the password of the stored form (or equals a
// clear-text password of an older file). An empty stored form matches only
// an empty text.
bool password_hash_matches(const std::string& stored_form, const std::string& typed);
bool is_password_hash_form(const std::string& text);
