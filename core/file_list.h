#pragma once
// The file catalogue of one folder: every file with the main extension, and
// for each whether companion files (same name, further extensions) exist.
// The material database and the layer-stack lists use it.

#include <memory>
#include <string>
#include <vector>

// One main file and its companions: per extension type i the complete file
// name (or "---" when that companion is missing) and whether it exists.
struct TFileListElement {
  std::vector<std::string> filename;
  std::vector<bool> exist;
};

class TFileList {
 public:
  // Creates the element list; the extensions start as one empty entry.
  TFileList();
  virtual ~TFileList();
  TFileList(const TFileList&) = delete;
  TFileList& operator=(const TFileList&) = delete;

  // ext[index] := typ (without the point); ext grows as needed.
  void Set_extension(const std::string& typ, int index);
  // ext becomes one empty entry.
  void Clear_Extensions();
  // The last index whose entry equals typ exactly, or -1.
  int index_of_typ(const std::string& typ) const;
  // "." followed by ext[index]; empty for an invalid index.
  std::string typ_of_index(int index) const;
  int extension_count() const { return static_cast<int>(ext_.size()); }

  // Reads a folder: every file whose extension equals typ_of_index(0)
  // exactly (case matters) becomes an element; companions are looked up
  // without regard to case. Elements of an earlier reading stay (call Clear
  // first). False, after the message "List does not exist! [FileList]",
  // when the element list was freed; false also when the folder cannot be
  // read.
  bool ReadFiles(const std::string& folder);
  // Whether the folder just read holds a file of that name, without regard
  // to case.
  bool Included(const std::string& file_name) const;
  // Number of elements, or -1 when the element list does not exist.
  int Count() const;
  // The lowest index whose main file name, without folder and extension,
  // equals s without regard to case; -1 when none.
  int IndexOf(const std::string& s) const;
  // exist of that type for element index, with its name. Wrong arguments
  // are reported in a message box; the result is then false and name stays.
  bool Item(int index, const std::string& typ, std::string& name) const;
  bool Item(int index, int typ_index, std::string& name) const;
  // Frees all elements.
  void Clear();
  // Frees all elements and the element list itself (as closing the
  // catalogue does); Count is -1 afterwards.
  void close();

  // Fills the companion entries of one element: for every type i from 1 on,
  // the file main_name + typ_of_index(i) in the folder.
  virtual void Set_FileListElement(TFileListElement& element, const std::string& folder,
                                   const std::string& main_name);

  const TFileListElement& element(int index) const { return (*list_)[static_cast<std::size_t>(index)]; }

 protected:
  // The actual name in the folder just read that equals file_name without
  // regard to case; empty when none.
  std::string found_name(const std::string& file_name) const;
  static std::string complete_name(const std::string& folder, const std::string& name);

 private:
  std::unique_ptr<std::vector<TFileListElement>> list_;
  std::vector<std::string> ext_;
  std::vector<std::string> folder_files_;  // the files of the folder being read
};
