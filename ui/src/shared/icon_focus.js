// Where the focus goes in the icons view when the frame asks: the icon
// search field (Cmd/Ctrl+K, focus-search) and the card of the icon chosen
// last (Escape).
// The icons view registers both; the frame never looks inside the view.
let search_field = null;
let focus_pending = false;
let chosen_icon = null;
let returning_to = null;

function focus_and_select(field) {
  field.focus();
  field.select?.();
}

// Ref callback for the icon search field (React 19 calls the returned cleanup).
export function icon_search_field_ref(element) {
  if (!element) return undefined;
  search_field = element;
  if (focus_pending) {
    focus_pending = false;
    requestAnimationFrame(() => element.isConnected && focus_and_select(element));
  }
  return () => {
    if (search_field === element) search_field = null;
  };
}

export function focus_icon_search_now() {
  if (search_field?.isConnected) {
    focus_and_select(search_field);
    return true;
  }
  return false;
}

// On the next animation frame; if the field is not mounted yet (the trash or
// the illustrations were open), as soon as it is.
export function request_icon_search_focus() {
  requestAnimationFrame(() => {
    if (!focus_icon_search_now()) focus_pending = true;
  });
}

export function remember_chosen_icon(id) {
  chosen_icon = id;
}

const card_of = (id) => document.querySelector(`.icon-card[data-icon-id="${id}"]`);

// Escape and the panel's collapse button: back to the card chosen last, or
// to the search field when it is not on the page. Closing the panel widens
// the grid, which may move the page (a new page size): a card that leaves
// the page then hands the focus on to the search field (card_focus_gone)
// rather than to nothing. That lasts until the grid has settled (the icons
// view calls end_focus_return) or the next key or press.
export function focus_chosen_card_or_search() {
  const card = chosen_icon === null ? null : card_of(chosen_icon);
  if (!card) {
    returning_to = null;
    focus_icon_search_now();
    return;
  }
  card.focus();
  returning_to = chosen_icon;
  const settled = () => {
    returning_to = null;
    window.removeEventListener('keydown', settled, true);
    window.removeEventListener('pointerdown', settled, true);
  };
  window.addEventListener('keydown', settled, true);
  window.addEventListener('pointerdown', settled, true);
}

export function end_focus_return() {
  returning_to = null;
}

// The icon whose card Escape gave the focus back to, while that lasts.
export function focus_returning_to() {
  return returning_to;
}

// The grid's focused card lost its icon; true when the focus went on to the
// search field.
export function card_focus_gone(id) {
  if (returning_to === null || String(returning_to) !== String(id)) return false;
  returning_to = null;
  return focus_icon_search_now();
}
