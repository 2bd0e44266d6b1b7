// Where the focus goes in the icons view when the frame asks: the icon
// search field (Cmd/Ctrl+K, focus-search) and the card chosen last (Escape).
// The icons view registers both; the frame never looks inside the view.
let search_field = null;
let focus_pending = false;
let chosen_card = null;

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

export function remember_chosen_card(element) {
  chosen_card = element;
}

export function focus_chosen_card_or_search() {
  if (chosen_card?.isConnected) chosen_card.focus();
  else focus_icon_search_now();
}
