import { act, StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

// Mounts an element into a fresh container; `strict` wraps it in StrictMode
// (effects mount, unmount and mount again, as in development).
export async function render(element, { strict = false } = {}) {
  const container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => root.render(strict ? <StrictMode>{element}</StrictMode> : element));
  return {
    container,
    async unmount() {
      await act(async () => root.unmount());
      container.remove();
    },
  };
}

// Lets pending promises and the effects they cause settle.
export async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });
}

export function by_label(root, label) {
  return root.querySelector(`[aria-label="${label}"]`);
}

export async function click(element) {
  await act(async () => element.click());
}

export async function key(target, init) {
  let event;
  await act(async () => {
    event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
  });
  return event;
}
