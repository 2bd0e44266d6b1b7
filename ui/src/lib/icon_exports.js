// Formats offered for download per icon set.
export function export_formats_for(prefix) {
  if (prefix === 'uil') return ['svg', 'png', 'ico'];
  if (['eva', 'ic', 'mingcute', 'tabler'].includes(prefix)) return ['svg', 'png'];
  return ['svg'];
}

// File names of a batch export, one per icon in order: "{prefix}-{name}"
// with every run of characters other than letters and digits of any script,
// "_" and "-" made one "-", and "-2", "-3" … after a name already used
// (compared in lower case).
export function batch_file_names(icons, format) {
  const used = new Set();
  return icons.map((icon) => {
    const base = `${icon.library}-${icon.name}`.replace(/[^\p{L}\p{N}_-]+/gu, '-');
    let name = base;
    for (let n = 2; used.has(name.toLowerCase()); n += 1) name = `${base}-${n}`;
    used.add(name.toLowerCase());
    return `${name}.${format}`;
  });
}

// The path of a file directly inside the folder a dialog returned.
export function path_in_folder(folder, file_name) {
  return `${String(folder).replace(/\/+$/, '')}/${file_name}`;
}
