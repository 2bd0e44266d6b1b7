import { useEffect } from 'react';
import { neighbour_key } from '../lib/focus_order.js';

// Where the focus goes back to once a menu, a dialog or an action is done:
// the element that opened it; when that element is gone, the same control of
// the nearest entry of its list (the next entry, else the previous one);
// else the view's home (its search field, the trash's heading). Never the
// page's body.
//
// The page marks these in the DOM: a list carries data-focus-list (a name
// unique on the page), each of its entries data-focus-key (on the entry's own
// element, or on an element around its controls), and a view's home
// data-focus-home.

const FOCUSABLE = 'button, input, select, textarea, [tabindex="0"]';

// `with_disabled`: also the controls disabled for now (while an action runs).
export function focusable_elements(container, with_disabled = false) {
  return [...container.querySelectorAll(FOCUSABLE)].filter(
    (element) => (with_disabled || !element.disabled) && !element.closest('[inert]') && element.getAttribute('aria-hidden') !== 'true',
  );
}

export function focus_lost() {
  const active = document.activeElement;
  return active === null || active === document.body || active === document.documentElement;
}

// Whether the user's last input was a key: the focus that the page moves
// for a key shows its ring then (WebKit shows none for a focus moved by a
// script unless the element before had one, as after a click).
let keyboard_last = false;
if (typeof window !== 'undefined') {
  window.addEventListener('keydown', () => (keyboard_last = true), true);
  window.addEventListener('pointerdown', () => (keyboard_last = false), true);
}

export function focus_for_input(element) {
  element.focus(keyboard_last ? { focusVisible: true } : undefined);
}

function try_focus(element) {
  if (!(element instanceof HTMLElement) || !element.isConnected) return false;
  focus_for_input(element);
  return document.activeElement === element;
}

const label_of = (element) => element.getAttribute('aria-label') ?? element.getAttribute('title') ?? element.textContent.trim();
// Classes that say what a control is, not the state it is in.
const kind_of = (element) =>
  [...element.classList]
    .filter((name) => !name.startsWith('is-') && name !== 'selected' && name !== 'copied')
    .join(' ');

// How a control inside `container` is found again in a container built anew
// (or in the next entry of a list).
function control_signature(container, element) {
  if (element === container) return { self: true };
  const controls = focusable_elements(container);
  return { index: controls.indexOf(element), tag: element.tagName, kind: kind_of(element), label: label_of(element) };
}

// The control of `container` that matches a signature: one with the same
// label, else one of the same kind (a favourite button whose label says
// whether it is on), the one nearest the old place; null when none matches.
function find_control(container, signature, with_disabled = false) {
  if (!signature) return null;
  if (signature.self) return container;
  const all = focusable_elements(container, with_disabled);
  const controls = all.filter((control) => control.tagName === signature.tag);
  const distance = (control) => Math.abs(all.indexOf(control) - signature.index);
  const nearest = (list) => list.reduce((best, control) => (best === null || distance(control) < distance(best) ? control : best), null);
  const same_label = controls.filter((control) => label_of(control) === signature.label);
  if (same_label.length > 0) return nearest(same_label);
  const same_kind = signature.kind ? controls.filter((control) => kind_of(control) === signature.kind) : [];
  return nearest(same_kind);
}

function home_of(element) {
  for (let at = element.parentElement; at; at = at.parentElement) {
    const home = at.querySelector('[data-focus-home]');
    if (home) return home;
  }
  return null;
}

const entries_of = (list) => [...list.querySelectorAll('[data-focus-key]')];

// Everything needed to give the focus back to `element` later, or to its
// neighbour or its view's home once it is gone; null for no element.
export function focus_anchor(element) {
  if (!(element instanceof HTMLElement) || element === document.body) return null;
  const list = element.closest('[data-focus-list]');
  const entry = list ? element.closest('[data-focus-key]') : null;
  const in_list = entry !== null && list.contains(entry);
  return {
    element,
    list: in_list ? list.dataset.focusList : null,
    key: in_list ? entry.dataset.focusKey : null,
    keys: in_list ? entries_of(list).map((e) => e.dataset.focusKey) : [],
    control: in_list ? control_signature(entry, element) : null,
    home: home_of(element),
  };
}

const key_of = (element) => element.closest('[data-focus-key]')?.dataset.focusKey ?? null;

// The entry of the anchor's list that stands for it now: its own, else its
// neighbour; null when there is none.
function entry_now(anchor) {
  const list = anchor.list === null ? null : document.querySelector(`[data-focus-list="${anchor.list}"]`);
  if (!list) return null;
  const entries = new Map(entries_of(list).map((entry) => [entry.dataset.focusKey, entry]));
  const { key, keys } = anchor;
  return entries.get(key) ?? entries.get(neighbour_key(keys, keys.indexOf(key), new Set(entries.keys()))) ?? null;
}

// Focuses the anchor's element, its entry's control or its neighbour's, else
// its home. True when something took the focus.
export function return_focus(anchor) {
  if (!anchor) return false;
  const { element, key } = anchor;
  // Entries may be reused for other content (the icon grid's cards): the
  // element counts only while it still stands for its entry.
  if (element.isConnected && (key === null || key_of(element) === key) && try_focus(element)) return true;
  const target = entry_now(anchor);
  if (target && try_focus(find_control(target, anchor.control) ?? (target.matches('[tabindex], button') ? target : focusable_elements(target)[0]))) {
    return true;
  }
  return Boolean(anchor.home?.isConnected) && try_focus(anchor.home);
}

// The control that is to take the anchor's focus is disabled for now (the
// list's action still runs): the focus waits for it rather than go home.
function landing_busy(anchor) {
  const target = entry_now(anchor);
  return Boolean(target && find_control(target, anchor.control, true)?.disabled);
}

// A menu keeps the anchor of the element that opened it, for a dialog that
// one of its items opens (the item itself is gone when the dialog closes).
const menu_anchors = new WeakMap();

export function anchor_menu(menu, anchor) {
  menu_anchors.set(menu, anchor);
}

export function anchor_of_focus() {
  const active = document.activeElement;
  const menu = active instanceof Element ? active.closest('[role="menu"]') : null;
  return (menu && menu_anchors.get(menu)) ?? focus_anchor(active);
}

// Regions that give the focus back their own way when a control of theirs
// goes: dialogs and menus (to their opener), and the icon grid's rows (its
// cards follow their icons).
const OWN_FOCUS = 'dialog, [role="dialog"], [role="menu"], [data-focus-own]';

// The page's focus keeper, installed once: the control that has the focus
// never leaves it on the page's body.
// - Gone with its action (an entry moved to the trash, restored or deleted;
//   a button shown only until it is used): the focus goes to its
//   neighbour in its list, else its view's home.
// - Disabled while its action runs (WebKit then drops the focus to the
//   body): the control takes it back once enabled, unless the user put the
//   focus elsewhere meanwhile. This one holds inside dialogs and menus too.
export function use_focus_keeper() {
  useEffect(() => {
    if (typeof MutationObserver === 'undefined') return undefined;
    let anchor = null;
    const on_focus_in = (event) => {
      const target = event.target;
      const found = focus_anchor(target);
      anchor = found && { ...found, own: target.closest(OWN_FOCUS) !== null };
    };
    // Seen before the page's own handlers (the capture phase): a move of the
    // focus lets the anchor go before anything the move changes on the page.
    // Kept, waiting, while the focus is lost to its control being disabled.
    const on_focus_out = (event) => {
      if (!event.relatedTarget && event.target.disabled && anchor?.element === event.target) anchor.waiting = true;
      else anchor = null;
    };
    const observer = new MutationObserver(() => {
      if (!anchor || !focus_lost()) return;
      const { element } = anchor;
      if (element.isConnected && key_of(element) === anchor.key) {
        if (anchor.waiting && !element.disabled) {
          anchor.waiting = false;
          try_focus(element);
        }
        return;
      }
      if (anchor.own || landing_busy(anchor)) return;
      const gone = anchor;
      anchor = null;
      return_focus(gone);
    });
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });
    document.addEventListener('focusin', on_focus_in, true);
    document.addEventListener('focusout', on_focus_out, true);
    return () => {
      observer.disconnect();
      document.removeEventListener('focusin', on_focus_in, true);
      document.removeEventListener('focusout', on_focus_out, true);
    };
  }, []);
}

// A container built anew for other content (the icon detail panel of the
// next icon) gives the focus to the control that had it in the old one, else
// takes it itself: carry_focus(old container) before the change,
// take_carried_focus(new container) as the new one mounts.
let carried = null;

export function carry_focus(container) {
  const active = document.activeElement;
  carried = container.contains(active) ? control_signature(container, active) : null;
}

export function take_carried_focus(container) {
  const signature = carried;
  carried = null;
  if (!signature || !container) return;
  if (!try_focus(find_control(container, signature))) focus_for_input(container);
}
