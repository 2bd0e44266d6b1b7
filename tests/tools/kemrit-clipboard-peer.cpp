// A second X client that reads the clipboard back for the desktop tests:
//   kemrit-clipboard-peer text         prints the clipboard's text as it is
//   kemrit-clipboard-peer image PATH   saves the clipboard's image as a PNG
//                                      file and prints "WIDTH HEIGHT"
// Exits with 1 when the clipboard holds nothing of that kind.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

// Under the sanitizers: GTK and D-Bus keep allocations until the process
// ends, which is not a finding of this short-lived reader.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  bool text = argc == 2 && std::strcmp(argv[1], "text") == 0;
  bool image = argc == 3 && std::strcmp(argv[1], "image") == 0;
  if (!text && !image) {
    std::fprintf(stderr, "usage: %s text | image PATH\n", argv[0]);
    return 2;
  }
  gtk_init(nullptr, nullptr);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (text) {
    gchar* value = gtk_clipboard_wait_for_text(clipboard);
    if (!value) return 1;
    std::fwrite(value, 1, std::strlen(value), stdout);
    g_free(value);
    return 0;
  }
  GdkPixbuf* pixbuf = gtk_clipboard_wait_for_image(clipboard);
  if (!pixbuf) return 1;
  GError* error = nullptr;
  bool saved = gdk_pixbuf_save(pixbuf, argv[2], "png", &error, nullptr);
  if (!saved) {
    std::fprintf(stderr, "%s\n", error ? error->message : "cannot save");
    if (error) g_error_free(error);
    g_object_unref(pixbuf);
    return 1;
  }
  std::printf("%d %d\n", gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
  g_object_unref(pixbuf);
  return 0;
}
