import { useRef, useState } from 'react';
import { illustration_asset_key } from '../../lib/project_exports.js';
import { invoke_native } from '../../shared/invoke_native.js';
import { copy_png_to_clipboard } from '../../shared/png_clipboard.js';
import { use_mounted } from '../../shared/use_mounted.js';
import { export_base, PNG_COPY_SIZE } from './illustrations_logic.js';

// The detail's actions on the selected drawing: favourite, the copies, the
// export and adding it to a project. One runs at a time (`busy`); a failure
// goes to the view's banner after the action's own prefix.
export function use_illustration_actions({ selection, data, set_error, svg, notify, add_to_project }) {
  const { selected, selected_series } = selection;
  const [busy, set_busy] = useState(false);
  const running = useRef(false);
  const mounted = use_mounted();

  const run_busy = async (action, failure_prefix) => {
    if (running.current) return;
    running.current = true;
    set_busy(true);
    try {
      await action();
    } catch (failure) {
      if (mounted.current) set_error(`${failure_prefix}${String(failure)}`);
    } finally {
      running.current = false;
      if (mounted.current) set_busy(false);
    }
  };

  const copy_png = () =>
    run_busy(async () => {
      await copy_png_to_clipboard(await svg.outgoing_svg(), PNG_COPY_SIZE);
      notify('高清 PNG 图片已复制');
    }, '复制 PNG 失败：');

  const copy_svg = () =>
    run_busy(async () => {
      const text = await svg.outgoing_svg();
      const { writeText } = await import('../../shell/clipboard.js');
      await writeText(text);
      notify('SVG 已复制');
    }, '操作失败，请重试：');

  const export_svg = () =>
    run_busy(async () => {
      const item = selected;
      const text = await svg.outgoing_svg();
      const { save } = await import('../../shell/dialog.js');
      const path = await save({ defaultPath: `${export_base(item)}.svg`, filters: [{ name: 'SVG', extensions: ['svg'] }] });
      if (typeof path !== 'string' || path === '') return;
      const { writeTextFile } = await import('../../shell/fs.js');
      await writeTextFile(path, text);
      notify('SVG 已导出');
    }, '操作失败，请重试：');

  const toggle_favorite = () =>
    run_busy(async () => {
      const item = selected;
      const value = !data.favorites.has(item.id);
      await invoke_native('illustration_favorite', { id: item.id, value });
      data.set_favorites((set) => {
        const next = new Set(set);
        if (value) next.add(item.id);
        else next.delete(item.id);
        return next;
      });
    }, '收藏保存失败：');

  // The asset is built when the dialog confirms, with the colours of now.
  const add_selected_to_project = add_to_project
    ? () => {
        const item = selected;
        const owner = selected_series;
        const colours = svg.recolor;
        add_to_project([
          {
            load: async () => ({
              key: illustration_asset_key(item.id),
              title: item.title,
              kind: 'illustration',
              svg: await svg.outgoing_svg(item, colours),
              license: owner?.license ?? '',
              source: owner?.shown_name ?? '',
            }),
          },
        ]);
      }
    : null;

  return { busy, copy_png, copy_svg, export_svg, toggle_favorite, add_to_project: add_selected_to_project };
}
