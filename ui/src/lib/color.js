// "#" and six lower-case hexadecimal digits, or null. Three digits are
// doubled one by one.
export function normalize_hex(text) {
  const value = String(text ?? '').trim().toLowerCase();
  if (/^#[0-9a-f]{6}$/.test(value)) return value;
  if (/^#[0-9a-f]{3}$/.test(value)) return `#${[...value.slice(1)].map((d) => d + d).join('')}`;
  return null;
}

// What the user typed into a HEX field: one leading "#" is optional.
export function parse_hex_entry(text) {
  const digits = String(text ?? '').trim().replace(/^#/, '');
  if (!/^(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(digits)) return null;
  return normalize_hex(`#${digits}`);
}
