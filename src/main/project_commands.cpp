// Projects and their assets. The two lists are written with their keys in
// field order, not in the byte order of generic objects.
#include "main/commands.h"
#include "store/projects.h"

namespace kemrit::app {

// Keys are written in the order id, name, e.g. [{"id":3,"name":"A"}]. A comma goes before every
// element after the first, since "[" alone has size 1. A name that write_json_string refuses ends
// the whole answer with that error.
Result<std::string> write_answer(const std::vector<store::Project>& projects) {
  std::string out = "[";
  for (const store::Project& project : projects) {
    auto name = write_json_string(project.name);
    if (!name) return name;
    if (out.size() > 1) out += ',';
    out += "{\"id\":" + std::to_string(project.id) + ",\"name\":" + *name + "}";
  }
  out += ']';
  return out;
}

Result<std::string> write_answer(const std::vector<store::Asset>& assets) {
  using store::Asset;
  // Each pair holds the literal text written before a field and the member it reads; the first
  // opening also starts the object, so every asset comes out as key, title, kind, svg, license,
  // source.
  static constexpr std::pair<std::string_view, std::string Asset::*> kFields[] = {
      {"{\"key\":", &Asset::key}, {",\"title\":", &Asset::title},     {",\"kind\":", &Asset::kind},
      {",\"svg\":", &Asset::svg}, {",\"license\":", &Asset::license}, {",\"source\":", &Asset::source}};
  std::string out = "[";
  for (const Asset& asset : assets) {
    if (out.size() > 1) out += ',';
    for (const auto& [opening, member] : kFields) {
      auto text = write_json_string(asset.*member);
      // One field that cannot be written as JSON discards the whole list and returns that error.
      if (!text) return text;
      out += opening;
      out += *text;
    }
    out += '}';
  }
  out += ']';
  return out;
}

namespace commands {

using Text = std::string;
using Integer = std::int64_t;

// Each command hands db_command a store job followed by the typed arguments it reads, named as in
// key<...>.
void project_list(Task& task) { db_command(task, store::load_projects); }

void project_create(Task& task) { db_command(task, store::project_create_job, key<Text>("name")); }

void project_assets(Task& task) { db_command(task, store::load_project_assets, key<Integer>("project")); }

void project_add(Task& task) {
  db_command(task, store::project_add_job, key<Integer>("project"), key<store::Asset>("asset"));
}

void project_delete(Task& task) { db_command(task, store::project_delete_job, key<Integer>("project")); }

void project_rename(Task& task) {
  db_command(task, store::project_rename_job, key<Integer>("project"), key<Text>("name"));
}

void project_remove(Task& task) {
  db_command(task, store::project_remove_job, key<Integer>("project"), key<Text>("key"));
}

}  // namespace commands
}  // namespace kemrit::app
