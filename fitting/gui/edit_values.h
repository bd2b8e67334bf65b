#pragma once
// Reads numbers typed into a dialog's edit fields: a field that does not
// hold a number leaves its value as it was, and the user is told under the
// dialog's caption.

#include <QLineEdit>
#include <cstdint>
#include <string>

#include "core/text_routines.h"
#include "core/user_interaction.h"

class edit_values {
 public:
  explicit edit_values(std::string caption) : caption_(std::move(caption)) {}
  void integer(QLineEdit* e, std::int32_t& into) const {
    std::int32_t v = 0;
    if (integer_from_string(e->text().trimmed().toStdString(), v)) into = v;
    else complain(e->text());
  }
  void single(QLineEdit* e, float& into) const {
    float v = 0;
    if (number_from_string(e->text().trimmed().toStdString(), v)) into = v;
    else complain(e->text());
  }

 private:
  void complain(const QString& text) const {
    user_interaction_service().show_message(
        caption_, "Error! " + text.toStdString() + " could not be converted to a number! Try again.",
        message_kind::error);
  }
  std::string caption_;
};

// The target box of a computation drawn in the a*b* plane: its limits and
// its colour, read from their edit fields in one order by every dialog that
// shows one.
template <typename Computation>
void read_target_box(const edit_values& read, QLineEdit* amin, QLineEdit* amax, QLineEdit* bmin, QLineEdit* bmax,
                     QLineEdit* r, QLineEdit* g, QLineEdit* b, Computation& c) {
  read.single(amin, c.targetbox_astar_min);
  read.single(amax, c.targetbox_astar_max);
  read.single(bmin, c.targetbox_bstar_min);
  read.single(bmax, c.targetbox_bstar_max);
  read.integer(r, c.targetbox_r);
  read.integer(g, c.targetbox_g);
  read.integer(b, c.targetbox_b);
}
