import { batch_file_names, path_in_folder } from '../../lib/icon_exports.js';
import { build_icon_svg } from '../../lib/svg/icon_svg.js';
import { render_png_or_ico } from '../../lib/svg/raster.js';
import { get_icon_prefs } from '../../shared/icon_prefs.js';
import { note_icon_use } from '../../shared/library_use.js';
import { show_error, show_toast } from '../../shared/notices.js';

// Writes every icon of the batch into one folder the user picks: files go
// only directly inside that folder, and a cancelled dialog writes nothing.
// `done()` empties the selection after the last file.
export async function batch_export_icons(format, { icons, busy, set_busy, done }) {
  if (icons.length === 0 || busy) return;
  set_busy(true);
  try {
    const { open } = await import('../../shell/dialog.js');
    const folder = await open({ directory: true, multiple: false, title: `批量导出 ${icons.length} 个图标` });
    if (typeof folder !== 'string' || folder === '') return;
    const { writeFile, writeTextFile } = await import('../../shell/fs.js');
    const { color, size } = get_icon_prefs();
    const names = batch_file_names(icons, format);
    for (const [i, icon] of icons.entries()) {
      const path = path_in_folder(folder, names[i]);
      const svg = build_icon_svg(icon, color, size);
      if (format === 'svg') await writeTextFile(path, svg);
      else await writeFile(path, await render_png_or_ico(svg, size, 'png'));
      await note_icon_use(icon, 'export');
    }
    show_toast(`已导出 ${icons.length} 个 ${format.toUpperCase()} 图标`);
    done();
  } catch (error) {
    show_error(`批量导出失败：${String(error)}`);
  } finally {
    set_busy(false);
  }
}
