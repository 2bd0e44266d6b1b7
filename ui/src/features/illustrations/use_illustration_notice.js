import { useCallback, useEffect, useRef, useState } from 'react';
import { use_toast_place } from '../../shared/toast_place.js';
import { NOTICE_MS } from './illustrations_logic.js';

// The view's own notice: shown for three seconds, the timer starting again
// with every new notice (the same text included).
export function use_illustration_notice() {
  const [notice, set_notice] = useState({ text: '', at: 0 });
  const ref = useRef(null);
  use_toast_place(ref, notice.text);
  useEffect(() => {
    if (!notice.text) return undefined;
    const timer = setTimeout(() => set_notice({ text: '', at: 0 }), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  const notify = useCallback((text) => set_notice({ text, at: performance.now() }), []);
  return { text: notice.text, ref, notify };
}
