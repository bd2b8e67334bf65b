#pragma once
// The configuration cloud: the per-user site table ("websites.bin", a word
// table with the columns name, "Website", "User", "Password", "Filename",
// "Comment", "Date"), the cloud dialog's transfers of the selected row, and
// the engine main window's cloud download, upload and save.
//
// Passwords of the site table live in the secret store (core/secret_store.h)
// only: the password cells of "websites.bin" hold a reference to the store's
// entry ("secret-store:" and a random key). A table written by an older
// program with plain passwords in its cells is still read; its passwords
// move into the store the next time the table is written.
//
// Saving a configuration that came from the cloud writes it into the
// per-user "uploads" folder (that is the save) and hands the upload to a
// worker thread, so the save neither waits for the network nor fails with
// it; the upload reports its own success (the caption) or failure (a
// message naming the destination and the file that stays in "uploads").

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/word_table.h"
#include "engine/cloud_transfer.h"

class TVEXOR_98_main;
class secret_store;

class Tcloud_access_dialog {
 public:
  // Column titles of the site table.
  static const std::vector<std::string>& column_titles();
  // The table of the per-user folder ("websites.bin") and the program's
  // secret store.
  Tcloud_access_dialog();
  // A table file and a secret store of the caller's (tests).
  Tcloud_access_dialog(std::string table_file, std::shared_ptr<secret_store> secrets);
  ~Tcloud_access_dialog();

  sprachen table;       // row 0: titles; passwords in memory only
  int selected_row = -1;  // the word table's current index
  TVEXOR_98_main* my_boss = nullptr;

  // Reads "websites.bin" (the creation step): a missing file gives a table
  // of the title row only; false (table unchanged) for a damaged file.
  bool load_table(std::string* error = nullptr);
  // Writes the table (every closing of the dialog): passwords to the secret
  // store, references into the file. False with *error when either fails.
  bool save_table(std::string* error = nullptr);

  std::string selected_website() const { return table.wort(selected_row, 1); }
  std::string selected_user() const { return table.wort(selected_row, 2); }
  std::string selected_password() const { return table.wort(selected_row, 3); }
  std::string selected_filename() const { return table.wort(selected_row, 4); }

  // Selects the first row whose columns 1 to 4 equal the values, else
  // appends such a row and selects it.
  void find_cloud_file(const std::string& website, const std::string& user, const std::string& password,
                       const std::string& file_name);

  // Transfers of the selected row (replacing the local or the remote file).
  transfer_result ftp_download(const std::string& local_file);
  transfer_result ftp_upload(const std::string& local_file);
  // The same with given values.
  static transfer_result ftp_download_general(const std::string& host, const std::string& user,
                                              const std::string& local_file, const std::string& remote_file,
                                              const std::string& password);
  static transfer_result ftp_upload_general(const std::string& host, const std::string& user,
                                            const std::string& local_file, const std::string& remote_file,
                                            const std::string& password);

  const std::string& table_file() const { return table_file_; }

 private:
  std::string table_file_;
  std::shared_ptr<secret_store> secrets_;
  std::vector<std::string> keys_;  // secret-store key per row (empty: none yet)
};

// One upload at a time on a worker thread; finished uploads wait in a queue
// until the model's thread collects them with `poll`.
class cloud_uploader {
 public:
  struct job {
    ftp_site site;
    std::string local_file, remote_file;
    // Run by poll on the model's thread with the result.
    std::function<void(const transfer_result&)> done;
  };
  cloud_uploader();
  ~cloud_uploader();  // waits for the running upload, drops the queued ones
  void submit(job j);
  // Runs the `done` of every finished upload; the number run.
  int poll();
  // Blocks until no upload waits or runs (tests, program end).
  void wait_idle();
  // Called on the worker thread when an upload finished (the program
  // queues a poll on its main thread); may be empty.
  void set_finished_notify(std::function<void()> notify);

 private:
  std::function<void()> finished_notify_;
  void run();
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<job> waiting_;
  std::vector<std::pair<job, transfer_result>> finished_;
  bool busy_ = false, stopping_ = false;
  std::thread worker_;
};

// ----- the engine main window's cloud operations -----

// Whether the configuration came from or went to the cloud: the caption, in
// lower case, begins with "download" or "upload".
bool cloud_configuration(const TVEXOR_98_main& m);
void set_download_caption(TVEXOR_98_main& m);
void set_upload_caption(TVEXOR_98_main& m);
// The cloud dialog's "Download" button: the selected row into a temporary
// file, loaded as the configuration. False ("Download failed!") otherwise.
bool download_configuration(TVEXOR_98_main& m, Tcloud_access_dialog& dialog);
// The "Upload" button: the configuration saved to a temporary file and put
// to the selected row's file. False ("Upload failed!") otherwise.
bool upload_configuration(TVEXOR_98_main& m, Tcloud_access_dialog& dialog);
// Save of a cloud configuration: written to the "uploads" folder and
// uploaded in the background. False only when the local save failed.
bool upload_cloud_configuration(TVEXOR_98_main& m, const std::string& website, const std::string& user,
                                const std::string& remote_file, const std::string& password);
// The Save command's cloud step: true when the configuration is a cloud
// configuration (then it was saved and its upload started); false when the
// caller saves to disk as usual.
bool save_to_cloud_when_cloud_configuration(TVEXOR_98_main& m);
// The program's cloud dialog (created on first use) and uploader.
Tcloud_access_dialog& cloud_access_dialog();
cloud_uploader& cloud_uploads();
