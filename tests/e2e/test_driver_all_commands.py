"""Every one of the page's 52 commands is in the dispatcher's table: called
with {} through the headless driver, none is rejected as unknown."""
import os
import tempfile
import unittest

from driver import drive, isolated_env

ALL_COMMANDS = [
    "libraries", "search", "favorite", "similar_icons", "record_library_use", "library_usage",
    "remove_library", "restore_library", "removed_libraries", "removed_library_preview", "purge_library",
    "rename_library", "icon_aliases", "set_icon_aliases", "record_recent_icon", "recent_icons",
    "remove_recent_icon", "clear_recent_icons",
    "illustration_favorites", "illustration_favorite", "imported_illustrations", "import_illustrations",
    "remove_illustration", "restore_illustration", "purge_illustration", "hidden_illustrations",
    "restore_hidden_illustrations", "trashed_illustrations",
    "project_list", "project_create", "project_assets", "project_add", "project_delete", "project_rename",
    "project_remove", "import_custom_icons", "scan_svg_paths", "export_backup", "restore_backup",
    "save_app_prefs", "load_app_prefs",
    "catalog", "install", "check_library_update", "library_logo", "check_app_update",
    "start_svg_drag", "get_global_shortcut", "set_global_shortcut", "open_external_url", "set_always_on_top",
    "hide_main_window",
]

# Commands whose branches have not landed yet; remove each name as its
# command joins the table.
NOT_YET_IN_THE_TABLE = set()


class AllCommands(unittest.TestCase):
    def test_every_command_is_in_the_table(self):
        self.assertEqual(len(ALL_COMMANDS), 52)
        self.assertEqual(len(set(ALL_COMMANDS)), 52)
        self.assertLessEqual(NOT_YET_IN_THE_TABLE, set(ALL_COMMANDS))
        with tempfile.TemporaryDirectory(prefix="kemrit-all-") as root:
            # A proxy that refuses every connection: a command that fetches
            # from the network fails here instead of reaching a public host.
            dead_proxy = "http://127.0.0.1:9"
            env = isolated_env(root, root, HTTPS_PROXY=dead_proxy, https_proxy=dead_proxy, ALL_PROXY=dead_proxy,
                               all_proxy=dead_proxy, NO_PROXY="", no_proxy="")
            answers = drive(os.path.join(root, "icons.sqlite"),
                            [{"id": name, "cmd": name, "args": {}} for name in ALL_COMMANDS], env)
        by_name = {a["id"]: a for _, a in answers}
        self.assertEqual(sorted(by_name), sorted(ALL_COMMANDS))
        unknown = [name for name in ALL_COMMANDS
                   if by_name[name].get("err") == f"Command {name} not found" and name not in NOT_YET_IN_THE_TABLE]
        self.assertEqual(unknown, [])


if __name__ == "__main__":
    unittest.main()
