#pragma once
// Edits made through windows. A window that changed its object (a grid
// cell, a dialog, a menu entry) reports it here, and the engine main window
// the object belongs to recalculates and redraws the whole configuration, as
// after a script or automation edit.

class vexor_object;

// What the engine main window does on such an edit.
class object_edit_listener {
 public:
  virtual ~object_edit_listener() = default;
  virtual void object_edited(vexor_object& object) = 0;
};

// The one road by which a window reports an edit of its object: the owner
// chain's engine main window (when it listens) hears of it. Nothing for an
// object of no engine.
void notify_object_edited(vexor_object& object);
