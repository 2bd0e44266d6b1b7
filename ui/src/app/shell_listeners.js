import { useEffect, useEffectEvent } from 'react';
import { shell_present } from '../shared/invoke_native.js';

// Registers a listener with the desktop shell while mounted, and again
// whenever `deps` change. `register` resolves with the function that removes
// it; a registration that completes after the cleanup is undone at once, so
// StrictMode's second mount never leaves two listeners behind.
export function use_shell_listener(register, deps) {
  const register_now = useEffectEvent(() => register());
  useEffect(
    () => {
      if (!shell_present) return undefined;
      let mounted = true;
      let unlisten = null;
      Promise.resolve()
        .then(() => register_now())
        .then(
          (remove) => {
            if (mounted) unlisten = remove;
            else remove();
          },
          () => {},
        );
      return () => {
        mounted = false;
        unlisten?.();
      };
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller's deps say when its listener is registered again
    deps,
  );
}
