/*
 * Tests setup_app against FakeDesktop, which runs posted tasks inline and records each menu and
 * shortcut registration it is given. SetupTest points HOME at a temporary folder, so every test
 * sees a fresh data folder under Library/Application Support. The cases cover how a saved shortcut
 * preset is trimmed and checked, the exact menu labels, the saved shortcut file (valid, invalid,
 * unreadable, huge), a registration the shell refuses, a damaged database, leftover restore
 * staging files and a data folder that cannot be made.
 */
#include "main/setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/named_pipe.h"
#include "support/temp_dir.h"

namespace kemrit::app {
namespace {

// A desktop shell that records what the setup step asks of it.
class FakeDesktop : public DesktopShell {
 public:
  std::vector<AppMenu> menus;
  std::vector<Shortcut> registered;
  bool refuse_shortcuts = false;

  // Runs the task at once on the calling thread and reports it as accepted.
  bool post_to_main_thread(std::function<void()> task) override {
    task();
    return true;
  }
  // Only the "main" window exists.
  bool has_window(std::string_view label) override { return label == "main"; }
  Result<bool> window_is_visible(std::string_view) override { return true; }
  Result<bool> window_is_focused(std::string_view) override { return true; }
  Result<void> window_hide(std::string_view) override { return {}; }
  Result<void> window_show(std::string_view) override { return {}; }
  Result<void> window_unminimize(std::string_view) override { return {}; }
  Result<void> window_set_focus(std::string_view) override { return {}; }
  Result<void> window_set_always_on_top(std::string_view, bool) override { return {}; }
  Result<void> emit(std::string_view, const nlohmann::json&) override { return {}; }
  // Empties registered, so it holds only the shortcuts registered since the last unregister.
  Result<void> unregister_all_shortcuts() override {
    registered.clear();
    return {};
  }
  Result<void> register_shortcut(const Shortcut& shortcut) override {
    // The text "taken" reappears inside the stderr message checked below.
    if (refuse_shortcuts) return fail("taken");
    registered.push_back(shortcut);
    return {};
  }
  void start_file_drag(std::string_view, const std::string&) override {}
  Result<void> set_app_menu(const AppMenu& menu) override {
    menus.push_back(menu);
    return {};
  }
};

// Points HOME at a temporary folder for one test.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown restores this value, or unsets HOME when none was saved.
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    setenv("HOME", home_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", saved_home_.c_str(), 1);
    }
  }
  std::filesystem::path data_dir() const {
    return home_.path() / "Library" / "Application Support" / "dev.vellox.desktop";
  }
  void write_shortcut_file(const std::string& bytes) {
    std::filesystem::create_directories(data_dir());
    std::ofstream(data_dir() / "shortcut.txt", std::ios::binary) << bytes;
  }
  // Builds a new App with one worker on every call; the name and version in SetupInfo end up in
  // the menu.
  Result<void> run(FakeDesktop& shell) {
    App app(shell, Runtime::Options{.workers = 1});
    return setup_app(shell, app, SetupInfo{"Kemrit", "0.2.4"});
  }

  // Made before SetUp runs, so its folder exists when HOME is pointed at it, and removed after
  // TearDown.
  testing::TempDir home_;
  std::string saved_home_;
};

TEST(ShortcutPreset, TrimCheckAndDefault) {
  struct Case {
    std::optional<std::string> saved;
    const char* preset;
  };
  // Trimming removes ASCII and Unicode spaces (U+3000, U+00A0), but matching is case-sensitive,
  // inner spaces and extra lines are refused, and an empty or unknown preset falls back to
  // alt+space.
  const Case cases[] = {
      {std::nullopt, "alt+space"},
      {"alt+i", "alt+i"},
      {"  cmd+shift+i\n", "cmd+shift+i"},
      {"\u3000off\u00a0", "off"},
      {"ALT+I", "alt+space"},
      {"alt + i", "alt+space"},
      {"", "alt+space"},
      {"alt+space\nalt+i", "alt+space"},
      {"ctrl+k", "alt+space"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_shortcut_preset(is_supported_shortcut_preset(trim_saved_preset(c.saved))), c.preset)
        << (c.saved ? *c.saved : "(none)");
  }
  EXPECT_EQ(trim_saved_preset(std::nullopt), std::nullopt);
}

TEST_F(SetupTest, FirstStartCreatesTheFolderAndDatabaseAndRegistersTheDefault) {
  FakeDesktop shell;
  // The message reruns setup, but only when the assertion fails.
  ASSERT_TRUE(run(shell)) << run(shell).error();
  EXPECT_TRUE(std::filesystem::is_directory(data_dir()));
  EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "icons.sqlite"));
  // The start never writes the default preset to the file.
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "shortcut.txt"));
  ASSERT_EQ(shell.registered.size(), 1u);
  EXPECT_TRUE(shell.registered[0].alt);
  EXPECT_FALSE(shell.registered[0].shift);
  EXPECT_EQ(shell.registered[0].code, "Space");
}

TEST_F(SetupTest, MenuHasTheExactLabelsInOrder) {
  FakeDesktop shell;
  ASSERT_TRUE(run(shell));
  ASSERT_EQ(shell.menus.size(), 1u);
  const AppMenu& menu = shell.menus[0];
  std::vector<std::string> lines;
  for (const Submenu& sub : menu.submenus) {
    std::string line = sub.title + ":";
    // Separators are shown as "|", so that group boundaries show up in the expected lines.
    for (const MenuItem& item : sub.items) line += " " + (item.kind == MenuItemKind::kSeparator ? "|" : item.text);
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Kemrit: 关于Kemrit | 服务 | 隐藏Kemrit 隐藏其他应用 显示全部 | 退出Kemrit",
                       "文件: 关闭窗口",
                       "编辑: 撤销 重做 | 剪切 复制 粘贴 全选",
                       "视图: 切换全屏",
                       "窗口: 最小化 缩放窗口 前置所有窗口",
                       "帮助: 关于Kemrit",
                   }));
  // windows_menu and help_menu are indices into submenus.
  EXPECT_EQ(menu.submenus[menu.windows_menu].title, "窗口");
  EXPECT_EQ(menu.submenus[menu.help_menu].title, "帮助");
  EXPECT_EQ(menu.about_name, "Kemrit");
  EXPECT_EQ(menu.about_version, "0.2.4");
}

TEST_F(SetupTest, SavedShortcutIsRegistered) {
  struct Case {
    const char* file;
    bool super, shift, alt;
    const char* code;  // empty: nothing registered
  };
  // cmd maps to super; upper case and invalid UTF-8 both fall back to alt+space, and "off"
  // registers nothing.
  const Case cases[] = {
      {"  cmd+shift+i\n", true, true, false, "KeyI"},
      {"alt+i", false, false, true, "KeyI"},
      {"off", false, false, false, ""},
      {"CMD+SHIFT+I", false, false, true, "Space"},
      {"\xff\xfe", false, false, true, "Space"},
  };
  for (const Case& c : cases) {
    // The file is overwritten for each case, and each case gets a new FakeDesktop.
    write_shortcut_file(c.file);
    FakeDesktop shell;
    ASSERT_TRUE(run(shell)) << c.file;
    if (*c.code == '\0') {
      EXPECT_TRUE(shell.registered.empty()) << c.file;
      continue;
    }
    ASSERT_EQ(shell.registered.size(), 1u) << c.file;
    EXPECT_EQ(shell.registered[0].super, c.super) << c.file;
    EXPECT_EQ(shell.registered[0].shift, c.shift) << c.file;
    EXPECT_EQ(shell.registered[0].alt, c.alt) << c.file;
    EXPECT_EQ(shell.registered[0].code, c.code) << c.file;
    // The file is never rewritten by the start.
    EXPECT_EQ(testing::read_bytes((data_dir() / "shortcut.txt").string()), c.file);
  }
}

TEST_F(SetupTest, UnreadableShortcutFileCountsAsNoneAndStartGoesOn) {
  const std::filesystem::path saved = data_dir() / "shortcut.txt";
  // A folder of that name, a named pipe nothing writes to and a file of 8 GiB
  // that begins with a preset: none is read (the start never waits on the
  // pipe, nor reads the large file whole), and the default is registered.
  enum class Kind { folder, pipe, huge };
  for (Kind kind : {Kind::folder, Kind::pipe, Kind::huge}) {
    std::filesystem::remove_all(data_dir());
    // For the folder kind, the directory is made at the file's own path.
    std::filesystem::create_directories(kind == Kind::folder ? saved : data_dir());
    if (kind == Kind::pipe) testing::make_named_pipe(saved);
    if (kind == Kind::huge) {
      std::ofstream(saved, std::ios::binary) << "off";
      // 8ULL << 30 is 8 × 2^30 = 8589934592 bytes, after the three bytes "off".
      std::filesystem::resize_file(saved, 8ULL << 30);  // sparse: no block of it on the disk
    }
    FakeDesktop shell;
    auto done = testing::without_waiting_on(saved, [&] { return run(shell); });
    ASSERT_TRUE(done) << done.error();
    ASSERT_EQ(shell.registered.size(), 1u) << static_cast<int>(kind);
    EXPECT_TRUE(shell.registered[0].alt);
    EXPECT_EQ(shell.registered[0].code, "Space");
  }
}

TEST_F(SetupTest, ShortcutThatCannotBeRegisteredIsReportedAndStartGoesOn) {
  FakeDesktop shell;
  shell.refuse_shortcuts = true;
  ::testing::internal::CaptureStderr();
  auto done = run(shell);
  std::string err = ::testing::internal::GetCapturedStderr();
  // The refused shortcut does not fail the step.
  EXPECT_TRUE(done);
  EXPECT_EQ(err, "全局快捷键 alt+space 注册失败: 快捷键注册失败：taken\n");
}

TEST_F(SetupTest, GarbageDatabaseStopsTheStep) {
  std::filesystem::create_directories(data_dir());
  // 4096 bytes of 'x' are not an SQLite file, so opening the database fails.
  std::ofstream(data_dir() / "icons.sqlite", std::ios::binary) << std::string(4096, 'x');
  FakeDesktop shell;
  auto done = run(shell);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("not a database"), std::string::npos) << done.error();
  // The step stops before any shortcut is registered.
  EXPECT_TRUE(shell.registered.empty());
}

TEST_F(SetupTest, StagingFilesOfAKilledRestoreAreRemoved) {
  std::filesystem::create_directories(data_dir());
  // The staging file together with its -wal and -shm companions.
  const std::vector<std::string> staging = {".kemrit-restore-5eed5eed5eed5eed.tmp",
                                            ".kemrit-restore-5eed5eed5eed5eed.tmp-wal",
                                            ".kemrit-restore-5eed5eed5eed5eed.tmp-shm"};
  for (const auto& name : staging) std::ofstream(data_dir() / name, std::ios::binary) << "staged pages";
  FakeDesktop shell;
  ASSERT_TRUE(run(shell));
  for (const auto& name : staging) EXPECT_FALSE(std::filesystem::exists(data_dir() / name)) << name;
  // The database is still created in their place.
  EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "icons.sqlite"));
}

TEST_F(SetupTest, DataFolderThatCannotBeCreatedStopsTheStep) {
  std::filesystem::create_directories(home_.path() / "Library");
  // A file at the "Application Support" path makes the folder impossible to create; the error
  // names that path.
  std::ofstream(home_.path() / "Library" / "Application Support") << "a file in the way";
  FakeDesktop shell;
  auto done = run(shell);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("Application Support"), std::string::npos) << done.error();
}

}  // namespace
}  // namespace kemrit::app
