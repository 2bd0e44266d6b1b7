import { useLayoutEffect, useRef, useState } from 'react';

// The name of a sidebar entry without a tooltip of its own. Cut to fit (the
// narrow window's sidebar, a long translation), it shows its whole text as
// its tooltip.
export default function SidebarEntryName({ text }) {
  const ref = useRef(null);
  const [cut, set_cut] = useState(false);
  useLayoutEffect(() => {
    const name = ref.current;
    if (!name) return undefined;
    const measure = () => set_cut(name.scrollWidth > name.clientWidth);
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(name);
    return () => observer.disconnect();
  }, [text]);
  return (
    <span ref={ref} className="sidebar-entry-name" title={cut ? text : undefined}>
      {text}
    </span>
  );
}
