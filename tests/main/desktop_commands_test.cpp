/*
 * Tests the desktop commands by sending them through invoke_handler to a FakeShell. The commands
 * covered are dragging SVGs out through a private per-user folder under TMPDIR, reading and saving
 * the global shortcut preset in the data folder, showing or hiding the main window, opening
 * outside links and pinning the window. The DesktopTest fixture points HOME and TMPDIR at fresh
 * temporary folders before the App is built, so every path the commands touch lies inside them.
 * Every answer lands in Answers. drag_file_name, saved_shortcut_preset, apply_shortcut_preset,
 * on_global_shortcut and show_main_window are also called directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::string_literals;

#include "common/text.h"
#include "main/commands.h"
#include "main/dispatcher.h"
#include "main/paths.h"
#include "support/env_var.h"
#include "support/fake_shell.h"
#include "support/named_pipe.h"
#include "support/temp_dir.h"

namespace kemrit::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Answers;
using testing::EnvVar;
using testing::FakeShell;
using testing::TempDir;

// Replaces the whole file with exactly these bytes. Binary mode keeps CR, LF, a byte-order mark
// and invalid UTF-8 as given, which the shortcut cases rely on.
void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Calls synchronous commands the way the shell does: on the main thread,
// expecting the answer before invoke_handler returns.
class DesktopTest : public ::testing::Test {
 protected:
  // Fresh folders that become HOME and TMPDIR, so data_dir and drag_dir never reach the real
  // user's files.
  TempDir home;
  TempDir tmp;
  // The order of these members matters: members are built in declaration order, so HOME and TMPDIR
  // are set before app is constructed. They are undone in reverse order, after app is gone.
  EnvVar home_var{"HOME", home.path().string()};
  EnvVar tmp_var{"TMPDIR", tmp.path().string()};
  FakeShell shell;
  Answers answers;
  // One worker is enough because these commands answer synchronously on the calling thread.
  App app{shell, Runtime::Options{.workers = 1}};

  // The folder where the shortcut preset is saved as shortcut.txt, under the fake HOME.
  fs::path data_dir() const { return home.path() / "Library/Application Support/dev.vellox.desktop"; }
  // The effective user id in the folder name keeps each user's drag-out folder apart inside a
  // shared TMPDIR.
  fs::path drag_dir() const { return tmp.path() / ("kemrit-drag-" + std::to_string(::geteuid())); }

  // "ok:JSON" or "err:TEXT".
  std::string call(const std::string& name, const json& args, std::string window = "main") {
    // Index the answer of this call will take, so older answers in the shared Answers are not
    // mistaken for it.
    const std::size_t before = answers.size();
    // False means the dispatcher knows no command by this name. Nothing is answered then, which is
    // why the answer checks are skipped.
    bool handled = invoke_handler(app, Call{name, args, std::move(window), answers.responder(shell)});
    if (!handled) return "not handled";
    // A synchronous command must answer before invoke_handler returns. An answer that arrives
    // later would be missed here.
    EXPECT_EQ(answers.answered(), before + 1) << name << " did not answer before returning";
    auto a = answers.at(before);
    // times counts how often the responder fired for this call. Exactly one answer per call is
    // required.
    EXPECT_EQ(a.times, 1);
    return (a.ok ? "ok:" : "err:") + a.text;
  }
};

// Worked cases from the table: "  Arrow Up.svg  " loses its outer blanks and the ".svg", and the
// inner blank becomes "-". Names with nothing usable left, such as "----" or ".svg", fall back to
// "icon". 100 x's are cut to 64. Leading dashes go before the cut, so 70 y's survive as 64. 63 a's
// plus " b" keep the dash as the 64th character and lose the "b".
TEST(DragFileNameTest, SanitisedNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"  Arrow Up.svg  ", "Arrow-Up"},
      {"a.svg.svg", "a"},
      {"a.svg.SVG", "a-svg"},
      {"a.SVG.svg", "a"},
      {"a.Svg", "a-Svg"},
      {"图标/箭头", "图标-箭头"},
      {"----", "icon"},
      {"!?.,", "icon"},
      {"", "icon"},
      {"   ", "icon"},
      {".svg", "icon"},
      {"snake_case-x", "snake_case-x"},
      {"Ⅻ½٣", "Ⅻ½٣"},
      {"e\u0301", "e"},
      {"a  b", "a--b"},
      {"\u3000home\u00a0", "home"},
      {std::string(100, 'x'), std::string(64, 'x')},
      {"--" + std::string(70, 'y'), std::string(64, 'y')},
      {std::string(63, 'a') + " b", std::string(63, 'a') + "-"},
      {std::string(70, 'z') + ".svg", std::string(64, 'z')},
  };
  // The name is printed with each failure so the failing row can be found.
  for (const auto& [name, expected] : cases) EXPECT_EQ(drag_file_name(name), expected) << "name: " << name;
  // Characters, not bytes: 70 Chinese characters keep 64 of them.
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "图";
  // code_point_count counts characters, so this checks the 64-character cut. A byte count would
  // give 192 here.
  EXPECT_EQ(text::code_point_count(drag_file_name(wide)), 64u);
  // Four-byte letters: 64 of them would pass the 255-byte limit of a file
  // name with ".svg"; the name stops at the last whole character that fits.
  const std::string four = "\U00020000";  // 𠀀, a letter of four bytes
  std::string long_name;
  for (int i = 0; i < 70; ++i) long_name += four;
  // The name plus ".svg" must fit in 255 bytes, so the stem may use at most 251. 63 letters × 4 =
  // 252 is too many, and 62 × 4 = 248 fits.
  EXPECT_EQ(drag_file_name(long_name).size(), 248u);         // 62 characters
  // 2 + 63 × 4 = 254 is over 251, so the name is again cut back to 62 four-byte letters.
  EXPECT_EQ(drag_file_name("ab" + long_name).size(), 250u);  // 2 + 62 × 4
  // 3 + 62 × 4 = 251 bytes of stem, plus 4 for ".svg", fills the 255-byte limit exactly.
  EXPECT_EQ(drag_file_name("图" + long_name).size(), 251u);  // 3 + 62 × 4: the file name is 255 bytes
}

// The file must land in the 0700 drag-out folder with the SVG text as sent. The shell must get one
// drag for the calling window, with the canonical path of the file.
TEST_F(DesktopTest, StartSvgDragWritesThePrivateFileAndHandsTheDragToTheMainThread) {
  const std::string svg = "  <svg viewBox=\"0 0 24 24\"/>\n";
  // The SVG text starts with blanks and ends with a newline, so the next check can see that
  // nothing was trimmed from the stored file.
  EXPECT_EQ(call("start_svg_drag", {{"name", " Arrow Up.svg "}, {"svg", svg}}), "ok:null");
  const fs::path file = drag_dir() / "Arrow-Up.svg";
  EXPECT_EQ(testing::read_bytes(file), svg);  // unchanged, not trimmed
  struct stat info {};
  ASSERT_EQ(::stat(drag_dir().c_str(), &info), 0);
  // Only the owner bits may be set on the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(shell.drags_.size(), 1u);
  EXPECT_EQ(shell.drags_[0].first, "main");
  // canonical resolves every symbolic link in the path, so the shell is handed the real location
  // of the file.
  EXPECT_EQ(shell.drags_[0].second, fs::canonical(file).string());

  // The same name again replaces the file.
  EXPECT_EQ(call("start_svg_drag", {{"name", "Arrow-Up"}, {"svg", "<svg/>"}}), "ok:null");
  EXPECT_EQ(testing::read_bytes(file), "<svg/>");

  // 63 four-byte letters and more: the longest name the system takes.
  std::string wide;
  // "a" plus 63 four-byte letters is 253 bytes, over the 251-byte stem limit.
  for (int i = 0; i < 63; ++i) wide += "\U00020000";
  EXPECT_EQ(call("start_svg_drag", {{"name", "a" + wide}, {"svg", "<svg/>"}}), "ok:null");
  // The file name in the handed-over path is "a" (1 byte) plus 62 letters (248 bytes) plus ".svg"
  // (4 bytes), which is 253 bytes.
  EXPECT_EQ(shell.drags_.back().second.size() - drag_dir().string().size() - 1, 4u * 62 + 1 + 4);
}

TEST_F(DesktopTest, StartSvgDragRefusals) {
  // 10'485'760 bytes is the largest SVG accepted. Cases below send one byte more, and the last
  // call sends exactly this size.
  const std::string limit(10'485'760, 'x');
  struct Case {
    json args;
    std::string window;
    std::string expected;
  };
  // The checks are blank-only text (the ideographic space counts as blank), empty text and
  // oversize text, then a window name of "" or "other" that is not a webview window, then a
  // missing key and a wrong type. The argument errors name both the key and the command.
  const Case cases[] = {
      {{{"name", "a"}, {"svg", " \n\t\u3000"}}, "main", "err:无效的 SVG 内容"},
      {{{"name", "a"}, {"svg", ""}}, "main", "err:无效的 SVG 内容"},
      {{{"name", "a"}, {"svg", limit + "x"}}, "main", "err:无效的 SVG 内容"},
      {{{"name", "a"}, {"svg", "<svg/>"}}, "", "err:current webview is not a WebviewWindow"},
      {{{"name", "a"}, {"svg", "<svg/>"}}, "other", "err:current webview is not a WebviewWindow"},
      {{{"name", "a"}},
       "main",
       "err:invalid args `svg` for command `start_svg_drag`: command start_svg_drag missing required key svg"},
      {{{"name", 5}, {"svg", "<svg/>"}},
       "main",
       "err:invalid args `name` for command `start_svg_drag`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(call("start_svg_drag", c.args, c.window), c.expected) << c.args.dump().substr(0, 80);
  // No refused call reached the shell's drag.
  EXPECT_TRUE(shell.drags_.empty());
  // Exactly at the limit the SVG is accepted and written whole.
  EXPECT_EQ(call("start_svg_drag", {{"name", "big"}, {"svg", limit}}), "ok:null");
  EXPECT_EQ(fs::file_size(drag_dir() / "big.svg"), limit.size());
}

TEST_F(DesktopTest, DragOutFolderThatIsNotPrivateIsRefused) {
  TempDir elsewhere;
  // A symbolic link sits at the drag-out folder's path and points at a folder elsewhere. The
  // command must refuse it rather than write through it.
  fs::create_symlink(elsewhere.path(), drag_dir());
  auto answer = call("start_svg_drag", {{"name", "a"}, {"svg", "<svg/>"}});
  EXPECT_EQ(answer, "err:The drag-out folder " + drag_dir().string() + " is a symbolic link");
  // The refusal happens before writing, so nothing appears in the linked folder.
  EXPECT_FALSE(fs::exists(elsewhere.path() / "a.svg"));
  fs::remove(drag_dir());

  // A file in place of the folder.
  write_file(drag_dir(), "x");
  EXPECT_EQ(call("start_svg_drag", {{"name", "a"}, {"svg", "<svg/>"}}),
            "err:The drag-out folder " + drag_dir().string() + " is not a folder");
  fs::remove(drag_dir());

  // A folder of ours left open to others is closed again before use.
  fs::create_directory(drag_dir());
  fs::permissions(drag_dir(), fs::perms::all);
  EXPECT_EQ(call("start_svg_drag", {{"name", "a"}, {"svg", "<svg/>"}}), "ok:null");
  EXPECT_EQ(fs::status(drag_dir()).permissions() & fs::perms::all, fs::perms::owner_all);

  // A symbolic link planted at the file's name is not followed.
  const fs::path target = elsewhere.path() / "target.svg";
  write_file(target, "keep");
  // A symbolic link at b.svg points at a file outside. The write must not follow it.
  fs::create_symlink(target, drag_dir() / "b.svg");
  auto refused = call("start_svg_drag", {{"name", "b"}, {"svg", "<svg/>"}});
  // The message is the system text for ELOOP, the error an open that refuses to follow a final
  // symbolic link reports.
  EXPECT_TRUE(refused.starts_with("err:Too many levels of symbolic links")) << refused;
  // The link's target is untouched.
  EXPECT_EQ(testing::read_bytes(target.string()), "keep");
}

TEST_F(DesktopTest, DragOutFolderOfAnotherUserIsRefused) {
  // Changing a folder's owner to another user needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  fs::create_directory(drag_dir());
  ::chmod(drag_dir().c_str(), 0700);
  // 4242 stands for any user other than the caller.
  ASSERT_EQ(::chown(drag_dir().c_str(), 4242, 4242), 0);
  EXPECT_EQ(call("start_svg_drag", {{"name", "a"}, {"svg", "<svg/>"}}),
            "err:The drag-out folder " + drag_dir().string() + " belongs to another user");
  // The refusal comes before any write.
  EXPECT_FALSE(fs::exists(drag_dir() / "a.svg"));
}

TEST_F(DesktopTest, GetGlobalShortcutReadsWhatIsSaved) {
  // With neither the data folder nor the file present, the command answers the default preset
  // "alt+space".
  EXPECT_EQ(call("get_global_shortcut", json::object()), "ok:\"alt+space\"");  // no folder, no file
  fs::create_directories(data_dir());
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"cmd+shift+i\n", "cmd+shift+i"}, {"  off ", "off"},  {"\u3000alt+i\r\n", "alt+i"},
      {"ALT+I", "alt+space"},           {"alt +i", "alt+space"}, {"", "alt+space"},
      {"\xff" "off", "alt+space"},      {"\xef\xbb\xbf" "off", "alt+space"}, {"alt+space", "alt+space"},
  };
  // clang-format on
  for (const auto& [saved, expected] : cases) {
    write_file(data_dir() / "shortcut.txt", saved);
    EXPECT_EQ(call("get_global_shortcut", json::object()), "ok:\"" + expected + "\"") << saved;
    // The free function gives the same result as the command, so both read the file by the same
    // rules.
    EXPECT_EQ(saved_shortcut_preset(data_dir()), expected);
  }
  // Read up to 4 KiB: a larger file is no preset, however it ends.
  for (const auto& [size, expected] : {std::pair<std::size_t, std::string>{4096, "off"}, {4097, "alt+space"}}) {
    // "off" followed by blanks, making the file exactly size bytes long. 4096 bytes is read and
    // trimmed to "off", while 4097 is treated as no preset even though it would trim the same way.
    write_file(data_dir() / "shortcut.txt", "off" + std::string(size - 3, ' '));
    EXPECT_EQ(call("get_global_shortcut", json::object()), "ok:\"" + expected + "\"") << size << " bytes";
  }
  // Unreadable: a folder where the file should be.
  fs::remove(data_dir() / "shortcut.txt");
  // A folder at the file's path cannot be read as text and yields the default.
  fs::create_directory(data_dir() / "shortcut.txt");
  EXPECT_EQ(call("get_global_shortcut", json::object()), "ok:\"alt+space\"");
  // A named pipe nothing writes to: not read, and the main thread never waits on it.
  fs::remove(data_dir() / "shortcut.txt");
  // make_named_pipe and without_waiting_on come from test support. The expected default shows a
  // named pipe is treated as no preset.
  testing::make_named_pipe(data_dir() / "shortcut.txt");
  EXPECT_EQ(testing::without_waiting_on(data_dir() / "shortcut.txt",
                                        [this] { return call("get_global_shortcut", json::object()); }),
            "ok:\"alt+space\"");
}

TEST_F(DesktopTest, SetGlobalShortcutRegistersThenSaves) {
  fs::create_directories(data_dir());
  const fs::path saved = data_dir() / "shortcut.txt";

  // "cmd" maps to the super modifier and the letter to the key code "KeyI". The preset is saved
  // only after registration succeeds.
  EXPECT_EQ(call("set_global_shortcut", {{"preset", "cmd+shift+i"}}), "ok:null");
  ASSERT_EQ(shell.registered_.size(), 1u);
  EXPECT_TRUE(shell.registered_[0].super && shell.registered_[0].shift && !shell.registered_[0].alt);
  EXPECT_EQ(shell.registered_[0].code, "KeyI");
  EXPECT_EQ(testing::read_bytes(saved), "cmd+shift+i");

  // Not a preset as written: nothing unregistered, nothing saved.
  const int unregistered = shell.unregister_calls_;
  // Presets must match as written: no case change, no surrounding blank or newline, and no unknown
  // combination.
  for (const char* bad : {"ALT+SPACE", " alt+i", "alt+i\n", "", "ctrl+k"}) {
    EXPECT_EQ(call("set_global_shortcut", {{"preset", bad}}), "err:不支持的快捷键预设") << bad;
  }
  // Rejected presets never reach the shell: no unregister call and no change to the registration
  // or the saved file.
  EXPECT_EQ(shell.unregister_calls_, unregistered);
  EXPECT_EQ(shell.registered_.size(), 1u);
  EXPECT_EQ(testing::read_bytes(saved), "cmd+shift+i");

  // Taken by another program: rejected, nothing left registered, file kept.
  shell.refuse_registration_ = "HotKey already registered";
  EXPECT_EQ(call("set_global_shortcut", {{"preset", "alt+space"}}), "err:快捷键注册失败：HotKey already registered");
  // The old shortcut is gone even though the new one failed, so unregistering comes before
  // registering.
  EXPECT_TRUE(shell.registered_.empty());
  // The saved file still holds the last preset that worked.
  EXPECT_EQ(call("get_global_shortcut", json::object()), "ok:\"cmd+shift+i\"");
  shell.refuse_registration_.clear();

  // "off" registers nothing but is still saved, so get_global_shortcut reports it afterwards.
  EXPECT_EQ(call("set_global_shortcut", {{"preset", "off"}}), "ok:null");
  EXPECT_TRUE(shell.registered_.empty());
  EXPECT_EQ(testing::read_bytes(saved), "off");
  EXPECT_EQ(call("get_global_shortcut", json::object()), "ok:\"off\"");

  EXPECT_EQ(call("set_global_shortcut", {{"preset", "alt+i"}}), "ok:null");
  ASSERT_EQ(shell.registered_.size(), 1u);
  // "alt+i" sets only the alt modifier.
  EXPECT_TRUE(shell.registered_[0].alt && !shell.registered_[0].super && !shell.registered_[0].shift);
  EXPECT_EQ(testing::read_bytes(saved), "alt+i");

  EXPECT_EQ(
      call("set_global_shortcut", json::object()),
      "err:invalid args `preset` for command `set_global_shortcut`: command set_global_shortcut missing required key preset");
}

TEST_F(DesktopTest, SetGlobalShortcutWithoutDataFolderStillSucceeds) {
  // Registration succeeds without the data folder, and saving does not create the folder.
  EXPECT_EQ(call("set_global_shortcut", {{"preset", "alt+space"}}), "ok:null");
  EXPECT_EQ(shell.registered_.size(), 1u);
  EXPECT_FALSE(fs::exists(data_dir()));
}

TEST_F(DesktopTest, ApplyShortcutPresetRegistersOnTheMainThread) {
  // From another thread the registration waits for the main thread's turn.
  Result<void> result = fail("not run");
  // From a worker thread, apply_shortcut_preset waits until the main thread has done the
  // registration.
  std::thread other([&] { result = apply_shortcut_preset(app, "alt+space"); });
  // run_until pumps the fake main thread's posted tasks until the registration shows up or it
  // gives up.
  ASSERT_TRUE(shell.run_until([&] { return !shell.registered_.empty(); }));
  other.join();
  EXPECT_TRUE(result.has_value()) << result.error();

  // With posts to the main thread refused, the registration cannot run and the call fails with the
  // registration-failure prefix.
  shell.accept_posts_ = false;
  auto refused = apply_shortcut_preset(app, "alt+i");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("快捷键注册失败：")) << refused.error();
  EXPECT_TRUE(apply_shortcut_preset(app, "off"));
  // Unlike set_global_shortcut, an unknown preset here is a success that registers nothing, just
  // like "off".
  EXPECT_TRUE(apply_shortcut_preset(app, "anything else"));  // registers nothing
  EXPECT_TRUE(shell.registered_.empty());
}

TEST_F(DesktopTest, GlobalShortcutShowsOrHidesTheMainWindow) {
  struct Case {
    bool visible, focused, minimized, failing_queries;
    ShortcutState state;
    std::vector<std::string> ops;
    std::size_t events;
  };
  const std::vector<std::string> bring_forward = {"unminimize main", "show main", "focus main"};
  // Columns are visible, focused, minimised, failing queries, key state, expected window
  // operations and number of events. Only a window that is visible, focused, not minimised and
  // answers its queries is hidden. Every other pressed case brings it forward and emits one
  // "focus-search". A release does nothing.
  const Case cases[] = {
      {true, true, false, false, ShortcutState::pressed, {"hide main"}, 0},
      {false, false, false, false, ShortcutState::pressed, bring_forward, 1},
      {true, false, false, false, ShortcutState::pressed, bring_forward, 1},  // behind another program
      {true, true, true, false, ShortcutState::pressed, bring_forward, 1},    // minimised
      {true, true, false, true, ShortcutState::pressed, bring_forward, 1},    // queries fail: counts as false
      {true, true, false, false, ShortcutState::released, {}, 0},
      {false, false, false, false, ShortcutState::released, {}, 0},
  };
  for (const auto& c : cases) {
    shell.windows_["main"] = testing::FakeWindow{c.visible, c.focused, c.minimized, false};
    // With failing queries every window query counts as false, so the window is brought forward.
    shell.fail_window_queries_ = c.failing_queries;
    shell.window_ops_.clear();
    shell.events_.clear();
    on_global_shortcut(app, Shortcut{.alt = true, .code = "Space"}, c.state);
    EXPECT_EQ(shell.window_ops_, c.ops) << c.visible << c.focused << c.minimized << c.failing_queries;
    EXPECT_EQ(shell.events_.size(), c.events);
    if (c.events) {
      EXPECT_EQ(shell.events_[0], "focus-search");
    }
  }
  shell.windows_.clear();
  shell.window_ops_.clear();
  // Without a main window the shortcut does nothing and emits nothing.
  on_global_shortcut(app, Shortcut{.alt = true, .code = "Space"}, ShortcutState::pressed);
  EXPECT_TRUE(shell.window_ops_.empty());
  EXPECT_TRUE(shell.events_.empty());
}

TEST_F(DesktopTest, SecondStartBringsTheMainWindowForwardWithoutFocusSearch) {
  // Every case gets the same three operations. Even a window already in front is unminimised,
  // shown and focused again.
  const testing::FakeWindow cases[] = {
      {.visible = false, .focused = false},                   // hidden through the menu or hide_main_window
      {.visible = true, .focused = true, .minimized = true},  // minimised
      {.visible = true, .focused = false},                    // behind another program
      {.visible = true, .focused = true},                     // already in front: focused again all the same
  };
  for (const auto& window : cases) {
    shell.windows_["main"] = window;
    shell.window_ops_.clear();
    show_main_window(app);
    EXPECT_EQ(shell.window_ops_, (std::vector<std::string>{"unminimize main", "show main", "focus main"}))
        << window.visible << window.focused << window.minimized;
    EXPECT_TRUE(shell.windows_["main"].visible && shell.windows_["main"].focused && !shell.windows_["main"].minimized);
  }
  // Unlike the global shortcut, show_main_window emits no "focus-search".
  EXPECT_TRUE(shell.events_.empty());
  shell.windows_.clear();
  shell.window_ops_.clear();
  // Without a main window nothing is done.
  show_main_window(app);
  EXPECT_TRUE(shell.window_ops_.empty());
}

TEST_F(DesktopTest, OpenExternalUrlStartsTheOpenerOnlyForTheProductsPages) {
  TempDir bin;
  const fs::path log = bin.path() / "opened.txt";
  write_file(bin.path() / "xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log.string() + "'\n");
  fs::permissions(bin.path() / "xdg-open", fs::perms::owner_all);
  // Our folder comes first on PATH, so this script is the opener found.
  EnvVar path("PATH", bin.path().string() + ":/usr/bin:/bin");

  const std::string site(kSiteUrlPrefix);
  const std::string mirror(kMirrorUrlPrefix);
  const std::string host = site.substr(8, site.size() - 9);
  // Only an exact match of a known prefix is accepted. The refused cases show no scheme-case
  // folding, no prefix of the host, no user-info trick and no missing slash.
  const std::pair<std::string, std::string> refused[] = {
      {"http://" + host + "/", "plain HTTP"},
      {"https://" + host, "no closing slash"},
      {"https://" + host + ".evil.example/", "host that only begins with it"},
      {"https://" + host + "@evil.example/", "user info"},
      {"HTTPS://" + host + "/", "capital scheme"},
      {"", "empty"},
      {mirror.substr(0, mirror.size() - 1), "mirror without slash"},
  };
  for (const auto& [url, why] : refused) {
    EXPECT_EQ(call("open_external_url", {{"url", url}}), "err:仅支持打开Kemrit官网链接") << why;
  }
  // The URL carries a blank, a semicolon and a command substitution. It is accepted because it
  // starts with the site prefix, and it tests that no shell reads it.
  const std::string tricky = site + "docs?q=a b;$(touch " + (bin.path() / "pwned").string() + ")";
  for (const std::string& url : {site + "download", mirror, tricky}) {
    EXPECT_EQ(call("open_external_url", {{"url", url}}), "ok:null") << url;
  }
  const std::string expected = "1|" + site + "download\n1|" + mirror + "\n1|" + tricky + "\n";
  // The opener runs without being awaited, so the log is polled for up to 500 × 10 ms = 5 s until
  // all three lines are there.
  for (int i = 0; i < 500 && testing::read_bytes(log.string()).size() < expected.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One argument each, verbatim; never read by a shell.
  auto opened = testing::read_bytes(log.string());
  for (const std::string& url : {site + "download", mirror, tricky}) {
    // "1|" shows each URL arrived as a single argument, unsplit at its blank.
    EXPECT_NE(opened.find("1|" + url + "\n"), std::string::npos) << opened;
  }
  // The substitution never ran.
  EXPECT_FALSE(fs::exists(bin.path() / "pwned"));

  // PATH points at a folder that does not exist, so starting the opener fails with ENOENT,
  // reported in the shown form.
  EnvVar no_opener("PATH", bin.path().string() + "/missing");
  EXPECT_EQ(call("open_external_url", {{"url", site}}), "err:无法打开浏览器：No such file or directory (os error 2)");
}

TEST_F(DesktopTest, SetAlwaysOnTopAndHideMainWindow) {
  // The answer echoes the pinned value that was set.
  EXPECT_EQ(call("set_always_on_top", {{"pinned", true}}), "ok:true");
  EXPECT_TRUE(shell.windows_["main"].on_top);
  EXPECT_EQ(call("set_always_on_top", {{"pinned", false}}), "ok:false");
  EXPECT_FALSE(shell.windows_["main"].on_top);
  // The flag is set by hand so the checks below can show that refused calls never touched the
  // window.
  shell.windows_["main"].on_top = true;
  EXPECT_EQ(
      call("set_always_on_top", json::object()),
      "err:invalid args `pinned` for command `set_always_on_top`: command set_always_on_top missing required key pinned");
  EXPECT_EQ(call("set_always_on_top", {{"pinned", 1}}),
            "err:invalid args `pinned` for command `set_always_on_top`: invalid type: integer `1`, expected a boolean");
  // An empty window name is refused before the window is touched.
  EXPECT_EQ(call("set_always_on_top", {{"pinned", false}}, ""), "err:current webview is not a WebviewWindow");
  EXPECT_TRUE(shell.windows_["main"].on_top);
  shell.refuse_always_on_top_ = "no window manager";
  // A refusal from the shell is appended to the fixed failure message.
  EXPECT_EQ(call("set_always_on_top", {{"pinned", false}}), "err:窗口置顶设置失败：no window manager");

  EXPECT_EQ(call("hide_main_window", json::object()), "ok:null");
  EXPECT_FALSE(shell.windows_["main"].visible);
  // hide_main_window ignores its arguments, even ones that are no object, and succeeds on a window
  // already hidden.
  EXPECT_EQ(call("hide_main_window", json("not an object")), "ok:null");  // already hidden
  shell.windows_.clear();
  // It also succeeds when there is no main window at all.
  EXPECT_EQ(call("hide_main_window", json::object()), "ok:null");
}

TEST_F(DesktopTest, NamesThatAreNoCommandAreNotHandled) {
  // Command names are matched byte for byte and in full. Near misses in length, case, trailing
  // blank or embedded NUL are all unknown.
  const std::string not_commands[] = {
      "",
      "hide_",              // 5 bytes
      "hide_main_window ",  // trailing blank
      "Hide_main_window",   // capital first letter
      "hide_main_windoW",
      "get_global_shortcut\0"s,         // 20 bytes with the NUL
      "restore_hidden_illustrationz",   // 28 bytes, no such command
      "restore_hidden_illustrations_",  // 29 bytes
      std::string(1000, 'a'),
  };
  for (const auto& name : not_commands) {
    EXPECT_EQ(call(name, json::object()), "not handled") << name;
  }
  // Unknown names never answer, so the app leaves the reply to whoever handles unhandled calls.
  EXPECT_EQ(answers.answered(), 0u);
}

}  // namespace
}  // namespace kemrit::app
