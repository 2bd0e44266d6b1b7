import { svg_data_url } from '../../lib/svg/data_url.js';
import { icon_svg_text } from '../../lib/svg/icon_svg.js';

// Card images as data URLs, remembered per icon, colour and size: a page of
// results, a scroll back or a theme switch back costs no rebuild.
const CACHE_LIMIT = 8000;
const cache = new Map();

export function card_image(icon, colour, size) {
  const key = `${icon.id}|${colour}|${size}`;
  const hit = cache.get(key);
  if (hit && hit.body === icon.body && hit.width === icon.width && hit.height === icon.height) return hit.url;
  const url = svg_data_url(icon_svg_text(icon, colour, size));
  if (!hit && cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value);
  cache.set(key, { body: icon.body, width: icon.width, height: icon.height, url });
  return url;
}
