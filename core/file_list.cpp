/*
 * Builds and queries a table with one element per main file of a folder and one column per
 * extension. The extensions have to be set before ReadFiles, because each element gets its number
 * of columns at that moment. ReadFiles gathers the folder's file names in folder_files_, makes
 * elements from those with extension 0 and leaves the other columns to the virtual
 * Set_FileListElement, which searches the gathered names. Elements pile up in list_ over several
 * readings, while folder_files_ holds only the latest folder. Once close has freed list_,
 * ReadFiles and Item fail with a message.
 */
#include "core/file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/path_names.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

void report(const std::string& text) { user_interaction_service().show_message("", text, message_kind::error); }

}  // namespace

TFileList::TFileList() : list_(std::make_unique<std::vector<TFileListElement>>()) { Clear_Extensions(); }
TFileList::~TFileList() = default;

void TFileList::Set_extension(const std::string& typ, int index) {
  if (index < 0) return;
  // Skipped indices become empty entries; elements already in the list keep their old number of
  // columns.
  if (static_cast<std::size_t>(index) >= ext_.size()) ext_.resize(static_cast<std::size_t>(index) + 1);
  ext_[static_cast<std::size_t>(index)] = typ;
}

void TFileList::Clear_Extensions() { ext_.assign(1, std::string()); }

// Searching from the end decides between duplicates: a fresh list after Set_extension("b", 2)
// holds "", "", "b", so an empty typ gives 1, not 0.
int TFileList::index_of_typ(const std::string& typ) const {
  for (int i = static_cast<int>(ext_.size()) - 1; i >= 0; --i)
    if (ext_[static_cast<std::size_t>(i)] == typ) return i;
  return -1;
}

std::string TFileList::typ_of_index(int index) const {
  if (index < 0 || index >= static_cast<int>(ext_.size())) return {};
  return "." + ext_[static_cast<std::size_t>(index)];
}

std::string TFileList::complete_name(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool TFileList::ReadFiles(const std::string& folder) {
  if (!list_) {
    report("List does not exist! [FileList]");
    return false;
  }
  // Emptied before the folder is opened, so after a failed opendir Included finds nothing instead
  // of names from the previous folder.
  folder_files_.clear();
  const std::string dir = folder.empty() ? std::string(".") : folder;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    struct stat st{};
    // stat follows links: a link to a file counts, a dangling one is dropped, and "." and ".." go
    // as directories.
    if (::stat(complete_name(dir, name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) folder_files_.push_back(name);
  }
  ::closedir(d);
  // readdir promises no order; sorting fixes the element order and which of several names
  // differing only in case found_name returns first.
  std::sort(folder_files_.begin(), folder_files_.end());

  const std::string main_typ = typ_of_index(0);
  for (const auto& name : folder_files_) {
    if (get_extension(name) != main_typ) continue;
    TFileListElement element;
    element.filename.assign(ext_.size(), "---");
    element.exist.assign(ext_.size(), false);
    // Built from folder, not dir, so an empty folder gives the bare name without "./".
    element.filename[0] = complete_name(folder, name);
    element.exist[0] = true;
    list_->push_back(std::move(element));
    Set_FileListElement(list_->back(), folder, remove_extension(name));
  }
  return true;
}

std::string TFileList::found_name(const std::string& file_name) const {
  for (const auto& f : folder_files_)
    if (equal_ignoring_case(f, file_name)) return f;
  return {};
}

bool TFileList::Included(const std::string& file_name) const { return !found_name(file_name).empty(); }

void TFileList::Set_FileListElement(TFileListElement& element, const std::string& folder,
                                    const std::string& main_name) {
  // Column 0 is the main file and stays as it is; the second bound protects elements that have
  // fewer columns than there are extensions now.
  for (std::size_t i = 1; i < ext_.size() && i < element.filename.size(); ++i) {
    // The actual name is kept, so that a companion differing in case opens.
    const std::string actual = found_name(main_name + typ_of_index(static_cast<int>(i)));
    element.exist[i] = !actual.empty();
    element.filename[i] = actual.empty() ? "---" : complete_name(folder, actual);
  }
}

int TFileList::Count() const { return list_ ? static_cast<int>(list_->size()) : -1; }

int TFileList::IndexOf(const std::string& s) const {
  if (!list_) return -1;
  for (std::size_t i = 0; i < list_->size(); ++i)
    if (equal_ignoring_case(remove_extension(last_path_part((*list_)[i].filename[0])), s)) return static_cast<int>(i);
  return -1;
}

bool TFileList::Item(int index, int typ_index, std::string& name) const {
  if (typ_index < 0 || typ_index >= static_cast<int>(ext_.size())) {
    report(std::to_string(typ_index) + " is no legal typ index! [FileList]");
    return false;
  }
  if (!list_ || index < 0 || index >= static_cast<int>(list_->size())) {
    report(std::to_string(index) + " out of bounds! [FileList]");
    return false;
  }
  const auto& e = (*list_)[static_cast<std::size_t>(index)];
  const auto t = static_cast<std::size_t>(typ_index);
  if (t >= e.filename.size()) {  // read before this type was defined
    report(std::to_string(typ_index) + " is no legal typ index! [FileList]");
    return false;
  }
  // A missing companion also sets name, to "---", and returns false; only wrong arguments leave
  // name unchanged.
  name = e.filename[t];
  return e.exist[t];
}

bool TFileList::Item(int index, const std::string& typ, std::string& name) const {
  const int t = index_of_typ(typ);
  if (t < 0) {
    report(typ + " not defined! [FileList]");
    return false;
  }
  return Item(index, t, name);
}

void TFileList::Clear() {
  if (list_) list_->clear();
}

void TFileList::close() {
  list_.reset();
  folder_files_.clear();
}
