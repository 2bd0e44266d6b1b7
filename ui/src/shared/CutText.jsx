import { useEffect, useRef, useState } from 'react';

// One observer for every cut text of the page: a page of illustration cards
// alone holds close to two hundred.
const measures = new Map();
let observer = null;

// Measures the element each time its box is laid out at a new size, the
// first time included: after layout, so a page of new cards forces no layout
// of its own, and a card out of view (not laid out) is measured once it
// comes into view.
function watch(element, measure) {
  if (typeof ResizeObserver === 'undefined') {
    measure();
    return () => {};
  }
  observer ??= new ResizeObserver((entries) => {
    for (const entry of entries) measures.get(entry.target)?.();
  });
  measures.set(element, measure);
  observer.observe(element);
  return () => {
    measures.delete(element);
    observer.unobserve(element);
  };
}

// A one-line text that its style cuts with "…" when it does not fit; cut, it
// shows its whole text as its tooltip.
export default function CutText({ text, className }) {
  const ref = useRef(null);
  const [cut, set_cut] = useState(false);
  // A new text is observed afresh: its box may keep its size.
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    return watch(element, () => set_cut(element.scrollWidth > element.clientWidth));
  }, [text]);
  return (
    <span ref={ref} className={className} title={cut ? text : undefined}>
      {text}
    </span>
  );
}
