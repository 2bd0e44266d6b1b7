// The shell facilities the page uses: open and save dialogs, writing files at
// the paths picked in them, and the clipboard.
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/files.h"
#include "shell/desktop.h"

namespace kemrit::shell {
namespace {

using files::Fd;

// One open dialog, until its answer: it owns the dialog.
struct DialogState {
  // Its picked paths receive the grants when the user accepts.
  GtkDesktop* desktop;
  bool save;
  bool multiple;
  bool directory;
  // Resolved exactly once, in on_dialog_response, for every response, cancel included.
  std::shared_ptr<app::Responder> responder;
  // Holds the only reference this code keeps, so the dialog is released together with the state.
  GObjectPtr<GtkFileChooserNative> dialog;
};

// A missing key or a value that is not a string both give "".
std::string text_option(const nlohmann::json& options, const char* key) {
  if (options.contains(key) && options[key].is_string()) return options[key].get<std::string>();
  return "";
}

// Only a JSON true counts; the string "true" and the number 1 both give false.
bool bool_option(const nlohmann::json& options, const char* key) {
  return options.contains(key) && options[key].is_boolean() && options[key].get<bool>();
}

// Remembers what the user picked, resolved now: the page may write only
// there, and only for the action that asked.
void grant_picked(PickedPaths& picked, const std::string& path, bool save) {
  const auto now = PickedPaths::Clock::now();
  // A save grants the chosen file and a folder pick grants the folder. If resolution fails,
  // nothing is granted and no error is reported.
  if (save) {
    if (auto resolved = resolve_picked_file(path)) picked.add_file(path, std::move(*resolved), now);
  } else if (auto resolved = resolve_picked_folder(path)) {
    picked.add_folder(path, std::move(*resolved), now);
  }
}

// Takes ownership of the state, so the state and the dialog are freed when this returns.
// Cancelling or closing the dialog leaves the answer as JSON null.
void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogState> state(static_cast<DialogState*>(data));
  nlohmann::json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    FileListPtr files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)));
    std::vector<std::string> paths;
    for (GSList* it = files.get(); it; it = it->next) paths.emplace_back(static_cast<char*>(it->data));
    for (const auto& path : paths) {
      // Opening plain files grants nothing: only saved files and picked folders can be written
      // later.
      if (state->save || state->directory) grant_picked(state->desktop->picked_paths(), path, state->save);
    }
    // A multiple open answers with an array. Otherwise the answer is the first path, e.g. saving
    // /tmp/a.txt answers "/tmp/a.txt", or null if no path came back.
    if (state->multiple && !state->save) {
      answer = paths;
    } else if (!paths.empty()) {
      answer = paths.front();
    }
  }
  // The replace handler turns file names that are not valid UTF-8 into U+FFFD characters instead
  // of throwing.
  state->responder->resolve(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

void run_dialog(GtkDesktop& desktop, WindowEntry& entry, bool save, const nlohmann::json& options,
                std::shared_ptr<app::Responder> responder) {
  // "directory" and "multiple" apply only to open dialogs; a save always chooses a single file.
  bool directory = !save && bool_option(options, "directory");
  bool multiple = !save && bool_option(options, "multiple");
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_option(options, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                                             GTK_WINDOW(entry.window), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

  std::string default_path = text_option(options, "defaultPath");
  if (!default_path.empty()) {
    if (save) {
      auto [folder, name] = split_parent(default_path);
      // A bare name such as "a.svg" becomes only the suggested name. For a path containing a
      // slash, its folder is used only when absolute, and its last part becomes the name.
      if (default_path.find('/') == std::string::npos) {
        gtk_file_chooser_set_current_name(chooser, default_path.c_str());
      } else {
        if (!folder.empty() && folder.front() == '/') gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
      }
    } else if (default_path.front() == '/') {
      gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
    }
  }
  if (options.contains("filters") && options["filters"].is_array()) {
    for (const auto& f : options["filters"]) {
      if (!f.is_object()) continue;
      GtkFileFilter* filter = gtk_file_filter_new();
      // A filter without a "name" string gets an empty label.
      gtk_file_filter_set_name(filter, text_option(f, "name").c_str());
      if (f.contains("extensions") && f["extensions"].is_array()) {
        for (const auto& ext : f["extensions"]) {
          // The extension "svg" becomes the pattern "*.svg"; entries that are not strings are
          // skipped.
          if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
        }
      }
      gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    }
  }
  // The state stays on the heap until the response handler takes it over.
  auto* state = new DialogState{
      &desktop, save, multiple, directory, std::move(responder), GObjectPtr<GtkFileChooserNative>(dialog)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), state);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

Result<void> write_picked_file(PickedPaths& picked, const std::string& path, std::string_view bytes) {
  // Gives a target only for a path the user picked in a dialog; any other path is refused here
  // before anything is opened.
  auto target = picked.grant(path, PickedPaths::Clock::now());
  if (!target) return fail("forbidden path: " + path + " (not picked in a dialog)");
  // The resolved places, and never through a link planted since the pick.
  Fd folder(::open(target->folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return fail(path + ": " + std::strerror(errno));
  // Opening relative to the folder descriptor keeps the file inside the resolved folder.
  // O_NOFOLLOW refuses a link at the last component, and the umask reduces 0666.
  Fd file(::openat(folder.get(), target->name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() < 0) return fail(path + ": " + std::strerror(errno));
  // write() can write only part of the data, so the written prefix is removed and the rest is
  // written again; EINTR retries without losing anything.
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(path + ": " + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Checking close catches write errors that are only reported when the file is closed.
  if (file.close() != 0) return fail(path + ": " + std::strerror(errno));
  // Recorded only after a complete write that closed without error.
  picked.written(path, PickedPaths::Clock::now());
  return {};
}

Result<void> clipboard_write_text(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return fail("no clipboard");
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  return {};
}

Result<void> clipboard_write_image(std::string_view rgba, long long width, long long height) {
  // The cap keeps width*height*4 far inside long long, and keeps the row stride width*4 (at most
  // 65536) inside int.
  constexpr long long kMaxSide = 16384;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    return fail("invalid image size " + std::to_string(width) + "x" + std::to_string(height));
  }
  // For example, a 2×3 image needs exactly 24 bytes.
  if (static_cast<long long>(rgba.size()) != width * height * 4) {
    return fail("expected " + std::to_string(width * height * 4) + " RGBA bytes, got " + std::to_string(rgba.size()));
  }
  // Copies the pixels, so the pixbuf does not depend on `rgba` after this function returns.
  GBytesPtr bytes(g_bytes_new(rgba.data(), rgba.size()));
  // Alpha is on, with 8 bits per channel and a row stride of width*4, so rows have no padding.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         static_cast<int>(width), static_cast<int>(height),
                                                         static_cast<int>(width * 4)));
  if (!pixbuf) return fail("cannot make an image of that size");
  gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pixbuf.get());
  return {};
}

}  // namespace kemrit::shell
