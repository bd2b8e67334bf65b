#pragma once
// One-way form of passwords kept in configuration files (page passwords, the
// configuration lock): PBKDF2-HMAC-SHA256 with a random 16-byte salt,
// written as "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>". A password
// from an older file, still in clear, is recognised as such: it matches by
// plain comparison and is converted the next time it is stored.

#include <string>

// The most PBKDF2 rounds a stored form may ask for (twice what this program
// writes): a file cannot make every check take seconds.
inline constexpr int max_password_hash_rounds = 200000;

// The stored form of a password as typed: every non-empty text is hashed,
// also one that looks like a stored form. An empty password stays empty.
std::string password_hash_form(const std::string& password);
// The stored form of a password read from a file: a valid stored form is
// kept, a clear-text password of an older file is hashed. A text in the
// stored form's notation that is not a valid one (damaged, or more rounds
// than max_password_hash_rounds) gives an empty result and `problem`.
std::string password_stored_form(const std::string& text, std::string& problem);
// True when `typed` is the password of the stored form (or equals a
// clear-text password of an older file). An empty stored form matches only
// an empty text.
bool password_hash_matches(const std::string& stored_form, const std::string& typed);
bool is_password_hash_form(const std::string& text);
