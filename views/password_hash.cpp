/*
 * Derives, writes and checks the salted form of a password. Hashing and checking both go through
 * derive; a check takes the salt and round count that parse found in the stored form, so a form
 * written with another round count still matches. password_stored_form keeps, hashes or refuses a
 * text by its prefix and by parse.
 */
#include "views/password_hash.h"

#include <QByteArray>
#include <QList>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QString>

namespace {

constexpr const char* prefix = "pbkdf2-sha256$";
constexpr int iterations = 100000;
constexpr int key_bytes = 32;

QByteArray derive(const std::string& password, const QByteArray& salt, int rounds) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                             QByteArray::fromStdString(password), salt, rounds, key_bytes);
}

struct parsed_form {
  int rounds = 0;
  QByteArray salt, key;
};

// out may be partly filled when this returns false, so its fields count only after true.
bool parse(const std::string& text, parsed_form& out) {
  if (text.rfind(prefix, 0) != 0) return false;
  const QList<QByteArray> parts = QByteArray::fromStdString(text.substr(std::string(prefix).size())).split('$');
  if (parts.size() != 3) return false;
  bool ok = false;
  out.rounds = parts[0].toInt(&ok);
  if (!ok || out.rounds < 1 || out.rounds > max_password_hash_rounds) return false;
  // fromHex reports no error of its own; the lengths tested below reject a field that was cut or
  // extended.
  out.salt = QByteArray::fromHex(parts[1]);
  out.key = QByteArray::fromHex(parts[2]);
  return out.salt.size() == 16 && out.key.size() == key_bytes;
}

}  // namespace

bool is_password_hash_form(const std::string& text) {
  parsed_form f;
  return parse(text, f);
}

std::string password_hash_form(const std::string& password) {
  if (password.empty()) return password;
  QByteArray salt(16, '\0');
  // The 4 counts 32-bit words, which fill the 16 salt bytes.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
  const QByteArray key = derive(password, salt, iterations);
  return std::string(prefix) + std::to_string(iterations) + "$" + salt.toHex().toStdString() + "$" +
         key.toHex().toStdString();
}

std::string password_stored_form(const std::string& text, std::string& problem) {
  problem.clear();
  if (text.rfind(prefix, 0) != 0) return password_hash_form(text);
  if (is_password_hash_form(text)) return text;
  problem = "The stored password is damaged or asks for more than " + std::to_string(max_password_hash_rounds) +
            " hash rounds";
  return {};
}

bool password_hash_matches(const std::string& stored_form, const std::string& typed) {
  if (stored_form.empty()) return typed.empty();
  parsed_form f;
  if (!parse(stored_form, f)) return stored_form == typed;
  const QByteArray key = derive(typed, f.salt, f.rounds);
  // Compare without an early exit.
  unsigned diff = 0;
  // parse has made sure that f.key holds key_bytes bytes, so the index stays in range.
  for (int i = 0; i < key_bytes; ++i) diff |= static_cast<unsigned>(key[i] ^ f.key[i]);
  return diff == 0;
}
