// Backups and the preferences that travel with them. Each is the frame and
// nothing more; the order the page needs (save before an export, load after
// a restore) is the page's.
#include "main/commands.h"
#include "store/backup.h"
#include "store/prefs.h"

namespace kemrit::app::commands {

using Text = std::string;

void export_backup(Task& task) { db_command(task, store::export_backup_job, key<Text>("destPath")); }

void restore_backup(Task& task) { db_command(task, store::restore_backup_job, key<Text>("srcPath")); }

void save_app_prefs(Task& task) { db_command(task, store::save_app_prefs_job, key<store::AppPrefs>("prefs")); }

void load_app_prefs(Task& task) { db_command(task, store::load_app_prefs_job); }

}  // namespace kemrit::app::commands
