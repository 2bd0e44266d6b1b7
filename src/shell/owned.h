#pragma once
// Owned GLib, GTK and WebKit handles: each alias frees its handle the way the
// library wants when it goes, so no path out of a function can leak one.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace kemrit::shell {

// Calls `Free` on the handle (the libraries' free functions accept null too
// only sometimes: unique_ptr never calls a deleter for null).
template <auto Free>
struct Freer {
  template <class T>
  void operator()(T* handle) const noexcept {
    Free(handle);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, Freer<g_object_unref>>;
using GStrPtr = std::unique_ptr<gchar, Freer<g_free>>;
using GStrvPtr = std::unique_ptr<gchar*, Freer<g_strfreev>>;
using GBytesPtr = std::unique_ptr<GBytes, Freer<g_bytes_unref>>;
using GChecksumPtr = std::unique_ptr<GChecksum, Freer<g_checksum_free>>;
using GdkEventPtr = std::unique_ptr<GdkEvent, Freer<gdk_event_free>>;
using GtkTargetListPtr = std::unique_ptr<GtkTargetList, Freer<gtk_target_list_unref>>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, Freer<webkit_user_script_unref>>;
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, Freer<webkit_script_message_reply_unref>>;
using AppInfoPtr = std::unique_ptr<WebKitApplicationInfo, Freer<webkit_application_info_unref>>;
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, Freer<soup_message_headers_unref>>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, Freer<pango_font_description_free>>;

// A list of file names from GTK (gtk_file_chooser_get_filenames): the list
// and every name.
struct FileListFreer {
  void operator()(GSList* list) const noexcept { g_slist_free_full(list, g_free); }
};
using FileListPtr = std::unique_ptr<GSList, FileListFreer>;

// Takes a new reference to `object`.
template <class T>
GObjectPtr<T> ref(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace kemrit::shell
