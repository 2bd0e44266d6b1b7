import { useEffect, useRef, useState } from 'react';
import { apply_recolor } from '../../lib/svg/recolor.js';
import { sanitize_svg } from '../../lib/svg/sanitize.js';
import { drag_name } from './illustrations_logic.js';
import { fetch_illustration_svg } from './use_illustrations_data.js';

const EMPTY_RECOLOR = Object.freeze({});
const UNREADABLE = '本地 SVG 读取失败';

// The selected drawing's SVG text and its recolouring: the text is loaded
// (and cleaned) for each new selection, which starts with its own colours;
// what leaves the page (copies, exports, drags, project assets) is the
// drawing as shown.
export function use_illustration_svg(selected) {
  const [loaded, set_loaded] = useState(null);
  const [recolor, set_recolor] = useState(EMPTY_RECOLOR);
  const [target_choice, set_target_choice] = useState(null);
  // The same text for actions that finish later (an asset added to a
  // project is built when the dialog confirms): the text as it is then.
  const loaded_now = useRef(null);

  useEffect(() => {
    set_recolor(EMPTY_RECOLOR);
    set_target_choice(null);
    set_loaded(null);
    loaded_now.current = null;
    if (!selected) return undefined;
    let live = true;
    (async () => {
      try {
        const text = selected.svg ?? (await fetch_illustration_svg(selected, UNREADABLE));
        if (!live) return;
        loaded_now.current = { id: selected.id, text: sanitize_svg(text) };
        set_loaded(loaded_now.current);
      } catch {
        // no text: no swatches; the actions fetch the file again
      }
    })();
    return () => {
      live = false;
    };
  }, [selected]);

  const text_of = (record, item) => (record?.id === item.id && record.text ? record.text : null);

  // The drawing as shown: loaded and recoloured, else its inline text, else
  // its file fetched again.
  const current_svg = async (item = selected, colours = recolor) => {
    if (!item) throw new Error('请选择插画');
    const text = text_of(loaded_now.current, item);
    if (text) return apply_recolor(text, colours);
    if (item.svg) return apply_recolor(item.svg, colours);
    return apply_recolor(sanitize_svg(await fetch_illustration_svg(item, UNREADABLE)), colours);
  };

  // Every SVG that leaves the page is cleaned once more on its way out.
  const outgoing_svg = async (item, colours) => sanitize_svg(await current_svg(item, colours));

  // A card dragged out of the window: the selected one as recoloured.
  const drag_payload = (item) => {
    const name = drag_name(item);
    const text = selected?.id === item.id ? text_of(loaded, item) : null;
    if (text) return { name, svg: sanitize_svg(apply_recolor(text, recolor)) };
    if (item.svg) return { name, svg: sanitize_svg(item.svg) };
    return fetch_illustration_svg(item, UNREADABLE).then((svg) => ({ name, svg: sanitize_svg(svg) }));
  };

  const map_colour = (source, colour, make_target) => {
    if (make_target) set_target_choice(source);
    set_recolor((map) => ({ ...map, [source]: colour }));
  };

  return {
    text: selected ? text_of(loaded, selected) : null,
    recolor,
    target_choice,
    choose_target: set_target_choice,
    map_colour,
    reset_colours: () => set_recolor(EMPTY_RECOLOR),
    outgoing_svg,
    drag_payload,
  };
}
