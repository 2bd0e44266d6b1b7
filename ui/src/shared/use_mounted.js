import { useEffect, useRef } from 'react';

// A ref that is true while the component is mounted: an answer that comes
// after the screen closed changes no state.
export function use_mounted() {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}
