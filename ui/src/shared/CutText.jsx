import { useLayoutEffect, useRef, useState } from 'react';

// One observer for every cut text of the page: a page of illustration cards
// alone holds close to two hundred.
const measures = new Map();
let observer = null;

function watch(element, measure) {
  if (typeof ResizeObserver === 'undefined') return () => {};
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
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const measure = () => set_cut(element.scrollWidth > element.clientWidth);
    measure();
    return watch(element, measure);
  }, [text]);
  return (
    <span ref={ref} className={className} title={cut ? text : undefined}>
      {text}
    </span>
  );
}
