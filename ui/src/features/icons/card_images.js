import { svg_data_url } from '../../lib/svg/data_url.js';
import { icon_svg_text } from '../../lib/svg/icon_svg.js';
import { row_sprite_text, shares_an_image } from '../../lib/svg/sprite.js';

// Card images as data URLs, remembered per icon (or row of icons), colour
// and size: a page of results, a scroll back or a theme switch back costs no
// rebuild.
const CACHE_LIMIT = 8000;
const cache = new Map();
const ROW_CACHE_LIMIT = 1500;
const row_cache = new Map();

const same_artwork = (a, b) => a.body === b.body && a.width === b.width && a.height === b.height;

function remember(map, limit, key, entry) {
  if (!map.has(key) && map.size >= limit) map.delete(map.keys().next().value);
  map.set(key, entry);
}

function card_image(icon, colour, size) {
  const key = `${icon.id}|${colour}|${size}`;
  const hit = cache.get(key);
  if (hit && same_artwork(hit, icon)) return hit.url;
  const url = svg_data_url(icon_svg_text(icon, colour, size));
  remember(cache, CACHE_LIMIT, key, { body: icon.body, width: icon.width, height: icon.height, url });
  return url;
}

const shares_memo = new Map();
function shares(icon) {
  let answer = shares_memo.get(icon.body);
  if (answer === undefined) {
    answer = shares_an_image(icon.body);
    remember(shares_memo, CACHE_LIMIT, icon.body, answer);
  }
  return answer;
}

// The images of one row of cards, in card order: { url, x } where x is the
// card's offset into a shared image, or null for an image of its own. The
// cards whose artwork allows it share one image, which WebKit builds once.
export function row_images(icons, colour, size) {
  const sharing = icons.map(shares);
  const members = icons.filter((_, k) => sharing[k]);
  if (members.length < 2) return icons.map((icon) => ({ url: card_image(icon, colour, size), x: null }));
  // The ids are in the key, so a hit has as many icons as there are members.
  const key = `${colour}|${size}|${members.map((icon) => icon.id).join(',')}`;
  let hit = row_cache.get(key);
  if (!hit || !hit.icons.every((icon, k) => same_artwork(icon, members[k]))) {
    hit = {
      icons: members.map(({ body, width, height }) => ({ body, width, height })),
      url: svg_data_url(row_sprite_text(members, colour, size)),
    };
    remember(row_cache, ROW_CACHE_LIMIT, key, hit);
  }
  let k = 0;
  return icons.map((icon, i) => (sharing[i] ? { url: hit.url, x: size * k++ } : { url: card_image(icon, colour, size), x: null }));
}
