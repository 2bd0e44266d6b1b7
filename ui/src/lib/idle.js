// Work for the moments the page has nothing else to do: the steps run after
// the next frame has been painted, in tasks of at most `budget_ms` each, one
// frame apart, so that a scroll or a keystroke meanwhile waits a task at most.
// (This web view has no requestIdleCallback.) Answers a function that stops
// what is left.
export function run_when_idle(steps, budget_ms = 3) {
  let at = 0;
  let frame = null;
  let timer = null;
  const chunk = () => {
    timer = null;
    const until = performance.now() + budget_ms;
    while (at < steps.length) {
      steps[at]();
      at += 1;
      if (performance.now() >= until) break;
    }
    if (at < steps.length) later();
  };
  const later = () => {
    frame = requestAnimationFrame(() => {
      frame = null;
      timer = setTimeout(chunk, 0);
    });
  };
  if (steps.length > 0) later();
  return () => {
    if (frame !== null) cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
    at = steps.length;
  };
}
