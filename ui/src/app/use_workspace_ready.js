import { useCallback, useEffect, useState } from 'react';

// The set sidebar waits for the grid's first rows at most this long after
// the first commit (a search held up by a busy database, say).
export const SIDEBAR_WAIT_MS = 1000;

// The first commit holds the frame and the icons view; the grid's first
// rows are the next thing on the screen. The rest of the workspace (the set
// sidebar with its logos) mounts once they are painted, or once it is clear
// that there are none to wait for (`nothing_to_wait_for`). Answers [ready,
// first_rows_painted].
export function use_workspace_ready(nothing_to_wait_for) {
  const [ready, set_ready] = useState(false);
  const first_rows_painted = useCallback(() => set_ready(true), []);
  useEffect(() => {
    if (ready || !nothing_to_wait_for) return undefined;
    const frame = requestAnimationFrame(() => set_ready(true));
    return () => cancelAnimationFrame(frame);
  }, [ready, nothing_to_wait_for]);
  useEffect(() => {
    const timer = setTimeout(() => set_ready(true), SIDEBAR_WAIT_MS);
    return () => clearTimeout(timer);
  }, []);
  return [ready, first_rows_painted];
}
