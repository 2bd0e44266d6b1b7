import { useEffect, useRef, useState } from 'react';
import { GlobeGlyph } from './glyphs.jsx';
import { invoke_native, shell_present } from './invoke_native.js';

// The six built-in sets: their label replaces the set's name in the sidebar.
export const featured_icon_sets = Object.freeze([
  { prefix: 'eva', label: 'Eva icon', logo: '/brands/eva.svg' },
  { prefix: 'lucide', label: 'Lucide icon', logo: '/brands/lucide.svg' },
  { prefix: 'ic', label: 'Material icon', logo: '/brands/ic.svg' },
  { prefix: 'mingcute', label: 'Mingcute icon', logo: '/brands/mingcute.ico' },
  { prefix: 'tabler', label: 'Tabler icon', logo: '/brands/tabler.ico' },
  { prefix: 'uil', label: 'Unicon', logo: '/brands/uil.svg' },
]);

export const site_logo_files = Object.freeze({
  basil: '/brands/sites/basil.ico',
  'ant-design': '/brands/sites/ant-design.png',
  arcticons: '/brands/sites/arcticons.png',
  bi: '/brands/sites/bi.png',
  'at-icons': '/brands/sites/at-icons.png',
  'akar-icons': '/brands/sites/akar-icons.svg',
  'bitcoin-icons': '/brands/sites/bitcoin-icons.png',
});

export function featured_label(prefix) {
  return featured_icon_sets.find((set) => set.prefix === prefix)?.label ?? null;
}

export function logo_file(prefix) {
  return featured_icon_sets.find((set) => set.prefix === prefix)?.logo ?? site_logo_files[prefix] ?? null;
}

// One library_logo request per prefix for the page's life; a failed one is
// forgotten so that a later mount asks again.
export const logo_requests = new Map();

function request_logo(prefix) {
  let request = logo_requests.get(prefix);
  if (!request) {
    request = Promise.resolve().then(() => invoke_native('library_logo', { prefix }));
    logo_requests.set(prefix, request);
    request.catch(() => {
      if (logo_requests.get(prefix) === request) logo_requests.delete(prefix);
    });
  }
  return request;
}

// A set's website logo, fetched by the native side once the frame is seen.
export function NativeLibraryLogo({ prefix }) {
  const frame = useRef(null);
  const [src, set_src] = useState(null);

  useEffect(() => {
    set_src(null);
    const element = frame.current;
    if (!shell_present || !element || typeof IntersectionObserver === 'undefined') return undefined;
    let mounted = true;
    const observer = new IntersectionObserver((entries) => {
      if (!entries.some((entry) => entry.isIntersecting)) return;
      observer.disconnect();
      request_logo(prefix).then(
        (url) => mounted && typeof url === 'string' && url.startsWith('data:image/') && set_src(url),
        () => {},
      );
    });
    observer.observe(element);
    return () => {
      mounted = false;
      observer.disconnect();
    };
  }, [prefix]);

  return (
    <span ref={frame} className="library-logo library-logo--native">
      {src ? <img src={src} alt="" width={20} height={20} draggable="false" /> : <GlobeGlyph size={16} />}
    </span>
  );
}

export default function LibraryLogo({ prefix }) {
  const file = logo_file(prefix);
  if (!file) return <NativeLibraryLogo prefix={prefix} />;
  return <img className="library-logo" src={file} alt="" aria-hidden="true" width={20} height={20} draggable="false" />;
}
