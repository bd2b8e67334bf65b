#pragma once
// An object that refuses to be read over before it changed anything: the
// reader reports the reason and leaves the object as it is, with no restore
// from a snapshot.

#include "core/object_stream.h"

class object_list;

class load_refused : public stream_error {
 public:
  using stream_error::stream_error;
};

// Other objects keep plain pointers to the items of some lists (a layer to
// its material, a spectrum to its stack); a list file read over such a list
// (its window's Open) would leave them dangling. Throws load_refused when an
// item may not be deleted, asked as a delete of it asks (the user is told
// why); the list is not touched.
void refuse_reading_over_items_in_use(object_list& list);
