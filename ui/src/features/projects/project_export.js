import { path_in_folder } from '../../lib/icon_exports.js';
import {
  bundle_component_namer,
  escape_template_braces,
  file_component_name,
  file_namer,
  icon_prefix_of_key,
  sprite_file,
  sprite_id_namer,
  sprite_symbol,
  tsx_component,
  tsx_file,
} from '../../lib/project_exports.js';
import { svg_to_jsx, svg_to_vue } from '../../lib/svg/icon_svg.js';
import { render_png_or_ico } from '../../lib/svg/raster.js';
import { sanitize_svg } from '../../lib/svg/sanitize.js';
import { note_library_use } from '../../shared/library_use.js';

async function shell_files() {
  const [{ open }, { writeFile, writeTextFile }] = await Promise.all([import('../../shell/dialog.js'), import('../../shell/fs.js')]);
  return { open, writeFile, writeTextFile };
}

async function note_export(asset) {
  if (asset.kind !== 'icon') return;
  const prefix = icon_prefix_of_key(asset.key);
  if (prefix !== null) await note_library_use(prefix, 'export');
}

// JSX of a sanitised SVG for a generated component.
const component_jsx = (svg) => svg_to_jsx(escape_template_braces(svg));

function single_file_text(format, base, svg) {
  if (format === 'svg') return svg;
  if (format === 'vue') return `${svg_to_vue(escape_template_braces(svg))}\n`;
  if (format === 'tsx') return tsx_file([tsx_component(file_component_name(base), component_jsx(svg))]);
  throw new Error(`未知的导出格式 ${format}`);
}

// Exports every asset of a project into a folder the user picks: one file per
// asset, or one sprite.svg / icons.tsx. Answers null when the picker was
// cancelled, else the status text. A failure is thrown at the asset that
// failed; the files written before it stay.
export async function export_project_assets({ project, assets, format, size }) {
  const { open, writeFile, writeTextFile } = await shell_files();
  const picked = await open({ directory: true, multiple: false, title: `导出「${project.name}」素材` });
  if (typeof picked !== 'string' || picked === '') return null;
  const folder = picked.replace(/\/+$/, '');

  if (format === 'sprite') {
    const id_for = sprite_id_namer();
    const symbols = assets.map((asset) => {
      const symbol = sprite_symbol(id_for(asset.title), sanitize_svg(asset.svg));
      if (symbol === null) throw new Error(`「${asset.title}」不是有效的 SVG`);
      return symbol;
    });
    await writeTextFile(path_in_folder(folder, 'sprite.svg'), sprite_file(symbols));
    for (const asset of assets) await note_export(asset);
    return `已合并导出 sprite.svg（共 ${assets.length} 项）`;
  }

  if (format === 'react-bundle') {
    const name_for = bundle_component_namer();
    const components = assets.map((asset) => tsx_component(name_for(asset.title), component_jsx(sanitize_svg(asset.svg))));
    await writeTextFile(path_in_folder(folder, 'icons.tsx'), tsx_file(components));
    for (const asset of assets) await note_export(asset);
    return `已合并导出 icons.tsx（共 ${assets.length} 个组件）`;
  }

  const base_for = file_namer();
  // Each written file's use is recorded in order, one record at a time,
  // while the next file is made (a record is a database write of its own).
  let noted = Promise.resolve();
  try {
    for (const asset of assets) {
      const base = base_for(asset.title);
      const path = path_in_folder(folder, `${base}.${format}`);
      const svg = sanitize_svg(asset.svg);
      if (format === 'png') await writeFile(path, await render_png_or_ico(svg, size, 'png'));
      else await writeTextFile(path, single_file_text(format, base, svg));
      noted = noted.then(() => note_export(asset));
    }
  } finally {
    await noted;
  }
  return `已导出 ${assets.length} 个 ${format.toUpperCase()} 素材`;
}
