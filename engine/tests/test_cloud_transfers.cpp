// Transfers of the configuration cloud against loopback servers started by
// the fixture: FTP get and put, HTTP downloads with their size and time
// rules, a server that stops in the middle of a transfer, a wrong password,
// the site table whose passwords live in the secret store, and the cloud
// download, upload and save of the engine main window.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/secret_store.h"
#include "core/tests/scripted_person.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "engine/cloud_access.h"
#include "engine/cloud_transfer.h"
#include "engine/tests/transfer_servers.h"
#include "engine/engine_model.h"
#include "engine/designer_model.h"
#include "core/user_interaction.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "views/view_pages.h"
#include "views/view_page.h"
#include "views/action_views.h"
#include "core/object_stream.h"
#include "core/program_settings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* user = "coater";
constexpr const char* password = "s3cret-Pw";

class CloudTransfers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cloud_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "ftp_root" / "configs");
    fs::create_directories(dir_ / "web");
    fs::create_directories(dir_ / "local");
    environment_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    environment_.set("XDG_DATA_HOME", (dir_ / "data").string());
    message_board().clear();
  }
  void TearDown() override {
    ftp_.reset();
    http_.reset();
    cloud_uploads().wait_idle();
    cloud_uploads().poll();
    fs::remove_all(dir_);
  }
  void start_ftp(int rate = 0) {
    loopback_server::set_next_rate(rate);
    ftp_ = std::make_unique<loopback_server>(
        std::vector<std::string>{"ftp", (dir_ / "ftp_root").string(), user, password}, dir_);
    loopback_server::set_next_rate(0);
    ASSERT_TRUE(ftp_->running()) << "the FTP test server (python3-pyftpdlib) did not start";
  }
  void start_http() {
    http_ = std::make_unique<loopback_server>(std::vector<std::string>{"http", (dir_ / "web").string()}, dir_);
    ASSERT_TRUE(http_->running()) << "the HTTP test server did not start";
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(ftp_->port()); }
  std::string web(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http_->port()) + "/" + path;
  }
  std::string local(const std::string& name) const { return (dir_ / "local" / name).string(); }
  static void write(const fs::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
  }
  static std::string read(const fs::path& p) {
    auto t = read_file_text(p.string());
    return t ? *t : std::string("<missing>");
  }
  // Files of a folder (temporary leftovers show here).
  static std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static bool board_mentions(const std::string& text) {
    for (const auto& l : message_board().lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  scoped_environment environment_;
  const scoped_error_popups popups_{false};
  fs::path dir_;
  std::unique_ptr<loopback_server> ftp_, http_;
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

}  // namespace

TEST_F(CloudTransfers, FtpPutThenGetCarriesTheBytesAndReplacesTheRemoteFile) {
  start_ftp();
  const std::string content = pattern(300000);  // binary, with every byte value
  write(local("a.oqd"), content);
  ASSERT_TRUE(ftp_put({host(), user, password}, local("a.oqd"), "configs/a.oqd").ok);
  EXPECT_EQ(read(dir_ / "ftp_root" / "configs" / "a.oqd"), content);
  write(local("a.oqd"), "second version");
  ASSERT_TRUE(ftp_put({"ftp://" + host(), user, password}, local("a.oqd"), "configs/a.oqd").ok);
  EXPECT_EQ(read(dir_ / "ftp_root" / "configs" / "a.oqd"), "second version");
  EXPECT_EQ(files_in(dir_ / "ftp_root" / "configs"), std::vector<std::string>{"a.oqd"});

  write(dir_ / "ftp_root" / "configs" / "b.vx2", content);
  ASSERT_TRUE(ftp_get({host(), user, password}, "configs/b.vx2", local("b.vx2"), false).ok);
  EXPECT_EQ(read(local("b.vx2")), content);
  // The engine's routine refuses to overwrite a local file; the dialog's replaces it.
  EXPECT_FALSE(ftp_download_general(host(), user, password, local("b.vx2"), "configs/a.oqd"));
  EXPECT_EQ(read(local("b.vx2")), content);
  EXPECT_TRUE(Tcloud_access_dialog::ftp_download_general(host(), user, local("b.vx2"), "configs/a.oqd", password).ok);
  EXPECT_EQ(read(local("b.vx2")), "second version");
  // A missing remote file fails and leaves nothing behind.
  EXPECT_FALSE(ftp_get({host(), user, password}, "configs/none.oqd", local("none.oqd"), false).ok);
  EXPECT_EQ(files_in(dir_ / "local"), (std::vector<std::string>{"a.oqd", "b.vx2"}));
}


// A download that must not replace a file: one that another writer puts
// there while the download is still arriving keeps its content, the
// download is refused with the usual reason and leaves nothing behind.
TEST_F(CloudTransfers, AFileThatAppearsDuringADownloadThatMustNotReplaceIsKept) {
  start_ftp(100000);  // 200 kB take 2 s
  write(dir_ / "ftp_root" / "configs" / "c.oqd", pattern(200000));
  std::thread other([&] {
    // The temporary file shows that the download has begun.
    for (int i = 0; i < 1000 && files_in(dir_ / "local").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    write(local("c.oqd"), "came first");
  });
  const transfer_result r = ftp_get({host(), user, password}, "configs/c.oqd", local("c.oqd"), true);
  other.join();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "The file " + local("c.oqd") + " exists already.");
  EXPECT_EQ(read(local("c.oqd")), "came first");
  EXPECT_EQ(files_in(dir_ / "local"), std::vector<std::string>{"c.oqd"});
}
TEST_F(CloudTransfers, WrongPasswordFailsWithoutTheTriedPasswordInTheMessage) {
  start_ftp();
  write(dir_ / "ftp_root" / "configs" / "a.oqd", "content");
  const std::string wrong = "Wr0ng-Pa55";
  const transfer_result get = ftp_get({host(), user, wrong}, "configs/a.oqd", local("a.oqd"), false);
  EXPECT_FALSE(get.ok);
  EXPECT_FALSE(get.error.empty());
  EXPECT_EQ(get.error.find(wrong), std::string::npos);
  EXPECT_FALSE(fs::exists(local("a.oqd")));
  write(local("b.oqd"), "new");
  const transfer_result put = ftp_put({host(), user, wrong}, local("b.oqd"), "configs/a.oqd");
  EXPECT_FALSE(put.ok);
  EXPECT_EQ(put.error.find(wrong), std::string::npos);
  EXPECT_EQ(read(dir_ / "ftp_root" / "configs" / "a.oqd"), "content");
  EXPECT_EQ(files_in(dir_ / "local"), std::vector<std::string>{"b.oqd"});
}

TEST_F(CloudTransfers, FtpServerStoppingMidTransferLeavesNoPartialFile) {
  start_ftp(100000);  // 100 kB/s: the 2 MB file takes 20 s
  write(dir_ / "ftp_root" / "configs" / "big.oqd", pattern(2000000));
  write(local("big.oqd"), "the old local file");
  std::thread stopper([this] {
    // Stop once part of the file has arrived.
    for (int i = 0; i < 200; ++i) {
      bool growing = false;
      for (const auto& e : fs::directory_iterator(dir_ / "local"))
        if (e.path().extension() == ".tmp" && fs::file_size(e.path()) > 0) growing = true;
      if (growing) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ftp_->stop();
  });
  const transfer_result r = ftp_get({host(), user, password}, "configs/big.oqd", local("big.oqd"), false);
  stopper.join();
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  // The old file is untouched and no temporary file is left.
  EXPECT_EQ(read(local("big.oqd")), "the old local file");
  EXPECT_EQ(files_in(dir_ / "local"), std::vector<std::string>{"big.oqd"});
}

TEST_F(CloudTransfers, HttpDownloadsFollowTheSizeTimeAndCompletenessRules) {
  start_http();
  write(dir_ / "web" / "k1024.oqd", pattern(1024));
  write(dir_ / "web" / "k1023.oqd", pattern(1023));
  struct row {
    std::string path;
    bool ok;
  };
  const std::vector<row> cases{
      {"k1024.oqd", true},       // exactly the minimum size
      {"k1023.oqd", false},      // one byte short of it
      {"missing.oqd", false},    // 404
      {"broken/100000", false},  // the server closes after half of the announced bytes
  };
  for (const auto& c : cases) {
    const std::string target = local("target.oqd");
    const transfer_result r = http_get(web(c.path), target);
    EXPECT_EQ(r.ok, c.ok) << c.path << ": " << r.error;
    if (c.ok) {
      EXPECT_EQ(read(target), read(dir_ / "web" / c.path));
      fs::remove(target);
    }
    EXPECT_TRUE(files_in(dir_ / "local").empty()) << c.path;
  }
  // Data that keep arriving past the time limit fail (a short limit here;
  // the routine of the engine uses 20 s).
  EXPECT_FALSE(http_get(web("drip/100000"), local("slow.oqd"), 600).ok);
  EXPECT_TRUE(files_in(dir_ / "local").empty());
  // The engine's routine says so to the user, with the address.
  EXPECT_FALSE(http_download(web("k1023.oqd"), local("t.oqd")));
  EXPECT_TRUE(board_mentions("Error: The download of the requested file failed!"));
  EXPECT_TRUE(board_mentions("File: " + web("k1023.oqd")));
  // Only web addresses are fetched.
  EXPECT_FALSE(http_get("file:///etc/passwd", local("p")).ok);
  EXPECT_EQ(address_for_messages("https://me:pw@host/a/b@c"), "https://host/a/b@c");
}

// A server may send without end, drip bytes or hold a transfer open: each
// download stops at its limits, deletes what had arrived and says why.
TEST_F(CloudTransfers, DownloadsStopAtTheirSizeTimeAndSpeedLimits) {
  start_http();
  write(dir_ / "web" / "k300.oqd", pattern(300000));
  transfer_limits small;
  small.max_bytes = 100000;
  small.low_speed_bytes_per_s = 1;
  small.low_speed_time_s = 30;
  small.time_limit_ms = 20000;
  const auto started = std::chrono::steady_clock::now();
  struct row {
    std::string path;
    const char* reason;
  };
  // Announced (Content-Length) and unannounced sizes beyond the limit.
  for (const row& c : {row{"k300.oqd", "is larger than 100000 bytes"}, row{"flood/50000000", "is larger than 100000 bytes"}}) {
    const transfer_result r = http_get(web(c.path), local("big.oqd"), http_download_time_limit_ms, small);
    EXPECT_FALSE(r.ok) << c.path;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.path << ": " << r.error;
    EXPECT_TRUE(files_in(dir_ / "local").empty()) << c.path;
  }
  // 5 kB/s is too slow for a low speed of 20 kB/s held for 1 s.
  transfer_limits fast = small;
  fast.max_bytes = 0;
  fast.low_speed_bytes_per_s = 20000;
  fast.low_speed_time_s = 1;
  transfer_result slow = http_get(web("drip/1000000"), local("slow.oqd"), http_download_time_limit_ms, fast);
  EXPECT_FALSE(slow.ok);
  EXPECT_NE(slow.error.find("slower than 20000 bytes per second"), std::string::npos) << slow.error;
  EXPECT_TRUE(files_in(dir_ / "local").empty());

  // FTP: the size limit, and a total time limit on a transfer that keeps going.
  start_ftp(100000);  // 100 kB/s: 2 MB take 20 s
  write(dir_ / "ftp_root" / "configs" / "big.oqd", pattern(2000000));
  const transfer_result big = ftp_get({host(), user, password}, "configs/big.oqd", local("big.oqd"), false, small);
  EXPECT_FALSE(big.ok);
  EXPECT_NE(big.error.find("is larger than 100000 bytes"), std::string::npos) << big.error;
  transfer_limits short_time = fast;
  short_time.low_speed_bytes_per_s = 1;
  short_time.low_speed_time_s = 30;
  short_time.time_limit_ms = 1500;
  const transfer_result long_one =
      ftp_get({host(), user, password}, "configs/big.oqd", local("big.oqd"), false, short_time);
  EXPECT_FALSE(long_one.ok);
  EXPECT_NE(long_one.error.find("took longer than 1 s"), std::string::npos) << long_one.error;
  EXPECT_TRUE(files_in(dir_ / "local").empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  // The settings' limits are what the routines use by default.
  program_wide_settings().download_size_limit_mb = 3;
  EXPECT_EQ(download_limits().max_bytes, 3 << 20);
  program_wide_settings().download_size_limit_mb = 256;
}

// A site given as "user:password@host" or "ftp://user:password@host" shows
// neither in any message: not in the transfer's error, on the board or in
// the window's caption.
TEST_F(CloudTransfers, PasswordsInSiteAddressesAppearInNoMessage) {
  start_ftp();
  const std::string with_login = std::string(user) + ":" + password + "@" + host();
  for (const std::string& site : {with_login, "ftp://" + with_login}) {
    const transfer_result r = ftp_get({site, "", ""}, "configs/none.oqd", local("none.oqd"), false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.find(password), std::string::npos) << r.error;
    EXPECT_FALSE(ftp_download_general(site, "", "", local("n.oqd"), "configs/none.oqd"));
    EXPECT_EQ(site_for_messages(site).find(password), std::string::npos) << site_for_messages(site);
    EXPECT_NE(site_for_messages(site).find(host()), std::string::npos) << site_for_messages(site);
  }
  // The password of the site, wherever a message repeats it.
  const transfer_result put = ftp_put({host(), user, password}, local("missing.oqd"), "configs/a.oqd");
  EXPECT_FALSE(put.ok);
  for (const auto& l : message_board().lines()) EXPECT_EQ(l.find(password), std::string::npos) << l;
  EXPECT_EQ(address_for_messages("Transfer of ftp://u:" + std::string(password) + "@h/x failed at sftp://a:b@c d"),
            "Transfer of ftp://h/x failed at sftp://c d");
  EXPECT_EQ(address_for_messages(std::string("login ") + password + " refused", password), "login *** refused");
}

TEST_F(CloudTransfers, SiteTableKeepsPasswordsInTheSecretStoreOnly) {
  const std::string table_file = (dir_ / "websites.bin").string();
  auto secrets = std::make_shared<secret_store>((dir_ / "profile" / "secrets").string());
  {
    Tcloud_access_dialog d(table_file, secrets);
    ASSERT_TRUE(d.load_table());
    EXPECT_EQ(d.table.anzahl_vokabeln(), 1);
    EXPECT_EQ(d.table.anzahl_sprachen(), 7);
    EXPECT_EQ(d.table.wort(0, 3), "Password");
    d.find_cloud_file("ftp.example.org", "anna", password, "configs/a.oqd");
    EXPECT_EQ(d.selected_row, 1);
    // The same four values select the row; another password adds one.
    d.find_cloud_file("ftp.example.org", "anna", password, "configs/a.oqd");
    EXPECT_EQ(d.selected_row, 1);
    d.find_cloud_file("ftp.example.org", "anna", "other", "configs/a.oqd");
    EXPECT_EQ(d.selected_row, 2);
    EXPECT_EQ(d.table.anzahl_vokabeln(), 3);
    ASSERT_TRUE(d.save_table());
  }
  const std::string on_disk = read(table_file);
  auto contains = [&](const std::string& text) {
    // The table file holds UTF-16 texts: look for both forms.
    std::string wide;
    for (char c : text) wide += std::string{c, '\0'};
    return on_disk.find(text) != std::string::npos || on_disk.find(wide) != std::string::npos;
  };
  EXPECT_TRUE(contains("ftp.example.org"));
  EXPECT_FALSE(contains(password));
  EXPECT_FALSE(contains("other"));
  Tcloud_access_dialog again(table_file, secrets);
  ASSERT_TRUE(again.load_table());
  EXPECT_EQ(again.table.wort(1, 3), password);
  EXPECT_EQ(again.table.wort(2, 3), "other");

  // A table of an older program with a plain password is read, and the
  // password leaves the file when the table is written again.
  sprachen old = again.table;
  old.set_wort(1, 3, "plain-old");
  ASSERT_TRUE(old.save_to_file(table_file));
  Tcloud_access_dialog older(table_file, secrets);
  ASSERT_TRUE(older.load_table());
  EXPECT_EQ(older.table.wort(1, 3), "plain-old");
  ASSERT_TRUE(older.save_table());
  EXPECT_EQ(read(table_file).find("plain-old"), std::string::npos);
  Tcloud_access_dialog migrated(table_file, secrets);
  ASSERT_TRUE(migrated.load_table());
  EXPECT_EQ(migrated.table.wort(1, 3), "plain-old");
}

TEST_F(CloudTransfers, EngineDownloadsUploadsAndSavesThroughTheCloud) {
  start_ftp();
  TVEXOR_98_main m;
  m.the_df_list->new_item("Vacuum");
  m.views->new_item("View list");
  ASSERT_TRUE(m.save_configuration_file(local("source.vx2")));
  fs::copy_file(local("source.vx2"), dir_ / "ftp_root" / "configs" / "cloud.vx2");

  Tcloud_access_dialog dialog((dir_ / "websites.bin").string(),
                              std::make_shared<secret_store>((dir_ / "profile" / "secrets").string()));
  dialog.find_cloud_file(host(), user, password, "configs/cloud.vx2");
  TVEXOR_98_main& window = m;
  window.views->clear();
  ASSERT_TRUE(download_configuration(window, dialog));
  EXPECT_EQ(window.views->page_count(), 1);
  EXPECT_EQ(window.caption, "Downloaded from " + host() + "    File: configs/cloud.vx2");
  EXPECT_TRUE(cloud_configuration(window));
  EXPECT_EQ(window.ftp_last_password, password);

  // Save uploads in the background: the save itself returns at once.
  window.the_df_list->new_item("Vacuum");
  const auto remote = dir_ / "ftp_root" / "configs" / "cloud.vx2";
  const auto before = read(remote);
  ASSERT_TRUE(save_to_cloud_when_cloud_configuration(window));
  cloud_uploads().wait_idle();
  EXPECT_EQ(cloud_uploads().poll(), 1);
  EXPECT_NE(read(remote), before);
  EXPECT_EQ(window.caption, "Uploaded to " + host() + "    File: configs/cloud.vx2");
  EXPECT_TRUE(files_in(upload_directory()).empty());
  {
    TVEXOR_98_main check;
    ASSERT_TRUE(check.load_configuration_file(remote.string()));
    EXPECT_EQ(check.the_df_list->item_count(), window.the_df_list->item_count());
  }

  // A refused upload keeps the file in "uploads", says where it went and
  // never writes the password.
  window.ftp_last_password = "Wr0ng-Pa55";
  ASSERT_TRUE(save_to_cloud_when_cloud_configuration(window));
  cloud_uploads().wait_idle();
  cloud_uploads().poll();
  EXPECT_TRUE(board_mentions("Upload failed!"));
  EXPECT_TRUE(board_mentions("Destination: " + host()));
  ASSERT_EQ(files_in(upload_directory()).size(), 1u);
  EXPECT_TRUE(board_mentions("Temporary file: " + upload_directory()));
  EXPECT_FALSE(board_mentions("Wr0ng-Pa55"));
  EXPECT_FALSE(board_mentions(password));
  EXPECT_TRUE(cloud_configuration(window));

  // "Upload" of the dialog puts the configuration to the selected row's file.
  dialog.find_cloud_file(host(), user, password, "configs/copy.vx2");
  ASSERT_TRUE(upload_configuration(window, dialog));
  EXPECT_EQ(window.caption, "Upload to " + host() + ": configs/copy.vx2");
  EXPECT_TRUE(fs::exists(dir_ / "ftp_root" / "configs" / "copy.vx2"));
  // A configuration saved to disk is no cloud configuration any more.
  ASSERT_TRUE(window.save_configuration_file(local("disk.vx2")));
  EXPECT_FALSE(cloud_configuration(window));
  EXPECT_FALSE(save_to_cloud_when_cloud_configuration(window));

  // A failed download says so and leaves the configuration as it was.
  const int pages = window.views->page_count();
  dialog.find_cloud_file(host(), user, password, "configs/none.vx2");
  EXPECT_FALSE(download_configuration(window, dialog));
  EXPECT_TRUE(board_mentions("Download failed!"));
  EXPECT_EQ(window.views->page_count(), pages);
  EXPECT_EQ(window.caption, "VEXOR " + local("disk.vx2"));
}

TEST_F(CloudTransfers, ActionElementsDownloadTemplatesAndFtpConfigurations) {
  start_http();
  start_ftp();
  TVEXOR_98_main m;
  fs::create_directories(dir_ / "web" / "config_templates" / "sub");
  write(dir_ / "web" / "config_templates" / "sub" / "a.vx2", pattern(5000));
  program_wide_settings().template_server_address = "http://127.0.0.1:" + std::to_string(http_->port());
  m.views->new_item("View list");
  TView_list* page = m.views->page(0);

  // A website jump: the template lands in the work file of the per-user
  // folder with the target's extension, and the pages' source is the website.
  auto* jump = static_cast<jump_to_configuration*>(page->new_item("Jump to configuration"));
  jump->ftp_check = true;
  jump->the_external_file = "sub\\a.vx2";
  jump->click(0, 0, false);
  const std::string work = file_in_application_directory("___configuration_download.vx2");
  EXPECT_EQ(m.view_command, "Load " + work);
  EXPECT_EQ(read(work), pattern(5000));
  EXPECT_EQ(m.presentation_path, "sub\\");
  EXPECT_TRUE(m.presentation_path_refers_to_website);
  // A missing template: the message with the address, no command.
  jump->the_external_file = "sub\\none.vx2";
  jump->click(0, 0, false);
  EXPECT_EQ(m.view_command, "");
  EXPECT_TRUE(board_mentions("Error: Download failed ..."));
  EXPECT_TRUE(board_mentions(program_wide_settings().template_server_address + "/config_templates/sub/none.vx2"));

  // An FTP jump keeps its password out of the configuration.
  write(dir_ / "ftp_root" / "configs" / "f.vx2", pattern(3000));
  auto* ftp = static_cast<jump_to_ftp_configuration*>(page->new_item("Jump to FTP configuration"));
  ftp->website = host();
  ftp->user = user;
  ftp->password = password;
  ftp->filename = "configs/f.vx2";
  object_stream stored;
  ftp->store_config(stored);
  const auto& bytes = stored.bytes();
  std::string wide;
  for (char c : std::string(password)) wide += std::string{c, '\0'};
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), wide.begin(), wide.end()), bytes.end());
  stored.seek(0);
  jump_to_ftp_configuration reread;
  reread.load_config(stored);
  EXPECT_EQ(reread.password, password);
  ftp->click(0, 0, false);
  const std::string ftp_work = file_in_application_directory("___ftp_download.vx2");
  EXPECT_EQ(m.view_command, "Load " + ftp_work);
  EXPECT_EQ(read(ftp_work), pattern(3000));
  EXPECT_EQ(m.ftp_last_filename, "configs/f.vx2");
  EXPECT_EQ(m.view_command_info, "Downloaded from " + host() + "    File: configs/f.vx2");
  // A wrong password: "Download failed!" and nothing else changes.
  m.view_command.clear();
  message_board().clear();
  ftp->password = "Wr0ng-Pa55";
  ftp->click(0, 0, false);
  EXPECT_TRUE(board_mentions("Download failed!"));
  EXPECT_EQ(m.view_command, "");
  EXPECT_FALSE(board_mentions("Wr0ng-Pa55"));
  program_wide_settings().template_server_address.clear();
}

TEST_F(CloudTransfers, DesignerTakesTemplatesAndPresentationPagesFromTheTemplateServer) {
  start_http();
  auto person = std::make_unique<headless_interaction>();
  headless_interaction& answers = *person;
  auto previous = set_user_interaction_service(std::move(person));
  {
    TPallax_designer maker;
    maker.views->new_item("View list");
    maker.views->page(0)->object_name = "overview";
    fs::create_directories(dir_ / "web" / "config_templates" / "quor");
    ASSERT_TRUE(maker.save_configuration_file((dir_ / "web" / "config_templates" / "quor" / "template_overview.oqd").string()));
    maker.views->page(0)->object_name = "shown page";
    fs::create_directories(dir_ / "web" / "config_templates" / "shows");
    ASSERT_TRUE(maker.save_configuration_file((dir_ / "web" / "config_templates" / "shows" / "p1.oqd").string()));
  }
  TPallax_designer d;
  // Without a server nothing is fetched.
  EXPECT_FALSE(d.from_website_template());
  program_wide_settings().template_server_address = "http://127.0.0.1:" + std::to_string(http_->port()) + "/";
  // The user keeps the current configuration: nothing is loaded.
  answers.queue_answer("no");
  EXPECT_FALSE(d.from_website_template());
  EXPECT_EQ(d.views->page_count(), 0);
  answers.queue_answer("yes");
  ASSERT_TRUE(d.from_website_template());
  EXPECT_EQ(d.views->page(0)->object_name, "overview");
  {
    // The engine takes its own template overview the same way.
    TVEXOR_98_main maker;
    maker.views->new_item("View list");
    maker.views->page(0)->object_name = "engine overview";
    fs::create_directories(dir_ / "web" / "config_templates" / "vexor");
    ASSERT_TRUE(maker.save_configuration_file((dir_ / "web" / "config_templates" / "vexor" / "template_overview.vx2").string()));
    TVEXOR_98_main engine;
    answers.queue_answer("yes");
    ASSERT_TRUE(load_website_template(engine, "vexor/", "template_overview.vx2", "___configuration_download.vx2"));
    EXPECT_EQ(engine.views->page(0)->object_name, "engine overview");
  }

  // A presentation whose pages lie on the website.
  d.presentation();
  d.presentation_page_names = {"p1.oqd", "p2.oqd"};
  d.set_presentation_source("shows/", false, true);
  d.presentation_page_selected = 0;
  d.update_presentation();
  EXPECT_EQ(d.views->page(0)->object_name, "shown page");
  d.presentation_page_selected = 1;
  d.update_presentation();
  EXPECT_TRUE(board_mentions("Download failed - sorry!"));
  EXPECT_EQ(d.views->page(0)->object_name, "shown page");
  program_wide_settings().template_server_address.clear();
  set_user_interaction_service(std::move(previous));
}

// Jumps whose flag the person ticked in the jump dialog keep it through the
// configuration file and do what it says: the database jump loads the
// template of the database folder, the website jump the one the template
// server gives. Names written with backslashes (as older files hold them)
// find the files of the folders.
TEST_F(CloudTransfers, JumpFlagsFromTheDialogSurviveTheConfigurationAndDoWhatTheySay) {
  start_http();
  const fs::path db = dir_ / "db";
  for (const char* sub : {"materials", "coatings", "config_templates/sub"}) fs::create_directories(db / sub);
  fs::create_directories(dir_ / "web" / "config_templates" / "sub");
  {
    TVEXOR_98_main maker;
    maker.views->new_item("View list");
    maker.views->page(0)->object_name = "from the database folder";
    ASSERT_TRUE(maker.save_configuration_file((db / "config_templates" / "sub" / "t.vx2").string()));
    maker.views->page(0)->object_name = "from the website";
    ASSERT_TRUE(maker.save_configuration_file((dir_ / "web" / "config_templates" / "sub" / "t.vx2").string()));
  }
  const std::string saved_database = program_wide_settings().database_path;
  program_wide_settings().database_path = db.string();
  program_wide_settings().template_server_address = "http://127.0.0.1:" + std::to_string(http_->port());

  auto previous = set_user_interaction_service(std::make_unique<scripted_person>());
  std::vector<jump_dialog_values> shown;
  bool tick_database = true;
  set_jump_dialog_handler([&](jump_dialog_values& v) {
    shown.push_back(v);
    v.file = "sub\\t.vx2";
    v.database_check = tick_database;
    v.ftp_check = !tick_database;
    return true;
  });
  const std::string file = local("jumps.vx2");
  {
    TVEXOR_98_main m;
    m.views->new_item("View list");
    TView_list* page = m.views->page(0);
    auto* to_database = static_cast<jump_to_configuration*>(page->new_item("Jump to configuration"));
    auto* to_website = static_cast<jump_to_configuration*>(page->new_item("Jump to configuration"));
    to_database->edit();
    tick_database = false;
    to_website->edit();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Define jump to configuration");
    EXPECT_EQ(shown[0].description, "Define configuration file to jump to");
    EXPECT_EQ(shown[0].database_label, "Folder: " + db.string() + "/config_templates/");
    EXPECT_TRUE(shown[0].show_checks);
    EXPECT_TRUE(to_database->database_check && !to_database->ftp_check);
    EXPECT_TRUE(to_website->ftp_check && !to_website->database_check);
    ASSERT_TRUE(m.save_configuration_file(file));
  }
  set_jump_dialog_handler(nullptr);
  set_user_interaction_service(std::move(previous));

  TVEXOR_98_main r;
  ASSERT_TRUE(r.load_configuration_file(file));
  std::vector<jump_to_configuration*> jumps;
  for (int i = 0; i < r.views->page(0)->element_count(); ++i)
    if (auto* j = dynamic_cast<jump_to_configuration*>(r.views->page(0)->element(i))) jumps.push_back(j);
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_TRUE(jumps[0]->database_check && !jumps[0]->ftp_check);
  EXPECT_TRUE(jumps[1]->ftp_check && !jumps[1]->database_check);

  struct expected {
    jump_to_configuration* jump;
    std::string page;
  };
  for (const expected& e : {expected{jumps[0], "from the database folder"}, expected{jumps[1], "from the website"}}) {
    r.view_command.clear();
    e.jump->click(0, 0, false);
    ASSERT_EQ(r.view_command.rfind("Load ", 0), 0u) << e.page;
    const std::string target = r.view_command.substr(5);
    ASSERT_TRUE(fs::exists(target)) << target;
    TVEXOR_98_main loaded;
    ASSERT_TRUE(loaded.load_configuration_file(target));
    EXPECT_EQ(loaded.views->page(0)->object_name, e.page);
  }
  EXPECT_TRUE(r.presentation_path_refers_to_website);
  program_wide_settings().database_path = saved_database;
  program_wide_settings().template_server_address.clear();
}

// "Download from website" of an element that launches a file: the download
// lands where the launch check lets the desktop open it (the per-user data
// folder), and a configuration from an untrusted folder asks, as for any
// launch, instead of a refusal of the program's own folders.
TEST_F(CloudTransfers, ALaunchElementsDownloadIsOpenedAsAnyLaunch) {
  start_http();
  fs::create_directories(dir_ / "web" / "config_templates" / "docs");
  write(dir_ / "web" / "config_templates" / "docs" / "manual.pdf", pattern(4000));
  program_wide_settings().template_server_address = "http://127.0.0.1:" + std::to_string(http_->port());
  fs::create_directories(dir_ / "mail");
  const std::string received = (dir_ / "mail" / "received.oqd").string();
  {
    TVEXOR_98_main maker;
    ASSERT_TRUE(maker.save_configuration_file(received));
  }
  for (const bool from_mail : {false, true}) {
    SCOPED_TRACE(from_mail ? "a received configuration" : "a configuration made here");
    std::unique_ptr<user_interaction> previous;
    scripted_person* person = &install_scripted_person(&previous);
    TVEXOR_98_main m;
    if (from_mail) {
      ASSERT_TRUE(m.load_configuration_file(received));
    }
    m.views->new_item("View list");
    auto* launch = static_cast<launch_external_file*>(m.views->page(0)->new_item("Launch external file"));
    launch->ftp_check = true;
    launch->the_external_file = "docs\\manual.pdf";
    launch->click(0, 0, false);
    ASSERT_EQ(m.view_command.rfind("Shellexecute ", 0), 0u) << m.view_command;
    const std::string target = m.view_command.substr(13);
    EXPECT_EQ(fs::path(target).filename(), "___configuration_download.pdf");
    EXPECT_EQ(read(target), pattern(4000));
    person->clear_log();
    if (!from_mail) {
      EXPECT_EQ(m.external_file_refusal(target), "");
      EXPECT_TRUE(person->log().empty());
    } else {
      // Left closed: the launch's own refusal; opened now: no refusal.
      person->queue_answer("0");
      const std::string refusal = m.external_file_refusal(target);
      EXPECT_NE(refusal.find("does not lie in a trusted folder"), std::string::npos) << refusal;
      person->queue_answer("1");
      EXPECT_EQ(m.external_file_refusal(target), "");
      ASSERT_EQ(person->log().size(), 2u);
      EXPECT_EQ(person->log()[0].caption, "Configuration from an untrusted folder");
    }
    set_user_interaction_service(std::move(previous));
  }
  program_wide_settings().template_server_address.clear();
}
