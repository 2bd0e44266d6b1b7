// GitLab's drawings paint through CSS variables with fallbacks and write
// opaque colours as #rrggbbff; inside an <img> there is no stylesheet, and the
// recolour tools only know #rrggbb. Some files give only width and height.
export function normalize_gitlab_svg(text) {
  let out = text.replace(/var\(\s*--[\w-]+\s*,\s*([^()]*?)\s*\)/g, '$1');
  out = out.replace(/#([0-9a-fA-F]{6})[fF]{2}(?![0-9a-fA-F])/g, '#$1');
  if (/var\(/.test(out)) throw new Error('a var() without a plain fallback is left');
  if (/#[0-9a-fA-F]{8}(?![0-9a-fA-F])/.test(out)) throw new Error('a translucent #rrggbbaa colour is left');
  const root = /<svg\b[^>]*>/.exec(out)[0];
  if (!/\sviewBox=/.test(root)) {
    const w = /\swidth="([\d.]+)"/.exec(root);
    const h = /\sheight="([\d.]+)"/.exec(root);
    if (!w || !h) throw new Error('no viewBox and no numeric width and height');
    out = out.replace(root, root.replace(/^<svg\b/, `<svg viewBox="0 0 ${w[1]} ${h[1]}"`));
  }
  return out;
}
