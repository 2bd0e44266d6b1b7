// Project dialogs switch the page-wide keys off while they are open. A
// counter, so that StrictMode's double mount and nested dialogs pair up.
let holds = 0;

export function hold_page_keys() {
  holds += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holds -= 1;
  };
}

export function page_keys_held() {
  return holds > 0;
}
