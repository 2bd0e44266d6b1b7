import { useCallback, useLayoutEffect, useRef } from 'react';

// For a <select> left uncontrolled (defaultValue) that shows `value`. React
// writes a controlled select's value back at every commit, and a commit that
// lands between the pick and its change event (a native answer whose promise
// settles in the input event's microtasks) puts the old value back, so the
// change event reports the old value and the pick is lost. Here the select is
// set only when `value` itself changes, or by `show_value()` after a refused
// pick. Returns [ref, show_value].
export function use_select_value(value) {
  const ref = useRef(null);
  const latest = useRef(value);
  latest.current = value;
  useLayoutEffect(() => {
    if (ref.current && ref.current.value !== value) ref.current.value = value;
  }, [value]);
  const show_value = useCallback(() => {
    if (ref.current) ref.current.value = latest.current;
  }, []);
  return [ref, show_value];
}
