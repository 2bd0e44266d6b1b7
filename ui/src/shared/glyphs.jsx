/*! @license Kemrit's glyphs. Most drawings are Lucide's (https://lucide.dev), used under
 * the ISC licence: Copyright (c) Lucide Contributors. Permission to use, copy,
 * modify, and/or distribute this software for any purpose with or without fee
 * is hereby granted, provided that the above copyright notice and this
 * permission notice appear in all copies. THE SOFTWARE IS PROVIDED "AS IS" AND
 * THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS SOFTWARE INCLUDING
 * ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL THE
 * AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES
 * OR ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS,
 * WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION,
 * ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.
 * The filled twins and the rail and theme glyphs are Kemrit's own. */

// The one place where the page writes SVG markup into the DOM: constant
// drawings defined in this file, never artwork (which is shown as <img>).
const FILL = 'fill="currentColor" stroke="none"';
// Details cut out of a filled shape take the page's background.
const KNOCKOUT = 'stroke="var(--glyph-knockout)"';

export function make_glyph(line_markup, filled_markup) {
  function Glyph({ size = 18, fill, filled = false, strokeWidth = 2, ...rest }) {
    const use_filled = Boolean(filled_markup) && (filled || (fill !== undefined && fill !== 'none'));
    return (
      <svg
        viewBox="0 0 24 24"
        width={size}
        height={size}
        fill={fill ?? 'none'}
        stroke="currentColor"
        strokeWidth={strokeWidth}
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden="true"
        {...rest}
        dangerouslySetInnerHTML={{ __html: use_filled ? filled_markup : line_markup }}
      />
    );
  }
  return Glyph;
}

const grid = (attrs = '') =>
  ['x="3" y="3"', 'x="14" y="3"', 'x="14" y="14"', 'x="3" y="14"']
    .map((at) => `<rect width="7" height="7" ${at} rx="1" ${attrs}/>`)
    .join('');
const mosaic = (attrs = '') =>
  ['width="7" height="9" x="3" y="3"', 'width="7" height="5" x="14" y="3"', 'width="7" height="9" x="14" y="12"', 'width="7" height="5" x="3" y="16"']
    .map((at) => `<rect ${at} rx="1" ${attrs}/>`)
    .join('');
const STAR =
  'M11.525 2.295a.53.53 0 0 1 .95 0l2.31 4.679a2.12 2.12 0 0 0 1.595 1.16l5.166.756a.53.53 0 0 1 .294.904l-3.736 3.638a2.12 2.12 0 0 0-.611 1.878l.882 5.14a.53.53 0 0 1-.771.56l-4.618-2.428a2.12 2.12 0 0 0-1.973 0L6.396 21.01a.53.53 0 0 1-.77-.56l.881-5.139a2.12 2.12 0 0 0-.611-1.879L2.16 9.795a.53.53 0 0 1 .294-.906l5.165-.755a2.12 2.12 0 0 0 1.597-1.16z';
const FOLDER =
  'M20 20a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-7.9a2 2 0 0 1-1.69-.9L9.6 3.9A2 2 0 0 0 7.93 3H4a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2Z';
const OPEN_FOLDER =
  'm6 14 1.5-2.9A2 2 0 0 1 9.24 10H20a2 2 0 0 1 1.94 2.5l-1.54 6a2 2 0 0 1-1.95 1.5H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h3.9a2 2 0 0 1 1.69.9l.81 1.2a2 2 0 0 0 1.67.9H18a2 2 0 0 1 2 2v2';
const PALETTE =
  'M12 22a1 1 0 0 1 0-20 10 9 0 0 1 10 9 5 5 0 0 1-5 5h-2.25a1.75 1.75 0 0 0-1.4 2.8l.3.4a1.75 1.75 0 0 1-1.4 2.8z';
const PALETTE_DOTS = [
  [13.5, 6.5],
  [17.5, 10.5],
  [6.5, 12.5],
  [8.5, 7.5],
];
const PIN =
  'M12 17v5M9 10.76a2 2 0 0 1-1.11 1.79l-1.78.9A2 2 0 0 0 5 15.24V16a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1v-.76a2 2 0 0 0-1.11-1.79l-1.78-.9A2 2 0 0 1 15 10.76V7a1 1 0 0 1 1-1 2 2 0 0 0 0-4H8a2 2 0 0 0 0 4 1 1 0 0 1 1 1z';
const TRASH = 'M10 11v6M14 11v6M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6M3 6h18M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2';

export const SearchGlyph = make_glyph('<circle cx="11" cy="11" r="8"/><path d="m21 21-4.34-4.34"/>');
export const TrendGlyph = make_glyph('<path d="M16 7h6v6"/><path d="m22 7-8.5 8.5-5-5L2 17"/>');
export const PlusGlyph = make_glyph('<path d="M5 12h14M12 5v14"/>');
export const GridGlyph = make_glyph(grid(), grid(FILL));
export const MosaicGlyph = make_glyph(mosaic(), mosaic(FILL));
export const StarGlyph = make_glyph(`<path d="${STAR}"/>`, `<path d="${STAR}" fill="currentColor"/>`);
export const ChevronLeftGlyph = make_glyph('<path d="m15 18-6-6 6-6"/>');
export const ChevronRightGlyph = make_glyph('<path d="m9 18 6-6-6-6"/>');
export const CloseGlyph = make_glyph('<path d="M18 6 6 18M6 6l12 12"/>');
export const CopyGlyph = make_glyph(
  '<rect width="14" height="14" x="8" y="8" rx="2"/><path d="M4 16c-1.1 0-2-.9-2-2V4c0-1.1.9-2 2-2h10c1.1 0 2 .9 2 2"/>',
);
export const DownloadGlyph = make_glyph('<path d="M12 15V3M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/><path d="m7 10 5 5 5-5"/>');
export const UploadGlyph = make_glyph('<path d="M12 3v12M17 8l-5-5-5 5M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/>');
export const RefreshGlyph = make_glyph(
  '<path d="M3 12a9 9 0 0 1 9-9 9.75 9.75 0 0 1 6.74 2.74L21 8"/><path d="M21 3v5h-5M21 12a9 9 0 0 1-9 9 9.75 9.75 0 0 1-6.74-2.74L3 16"/><path d="M8 16H3v5"/>',
);
export const FolderGlyph = make_glyph(`<path d="${FOLDER}"/>`, `<path d="${FOLDER}" fill="currentColor"/>`);
export const OpenFolderGlyph = make_glyph(
  `<path d="${OPEN_FOLDER}"/>`,
  `<path d="${OPEN_FOLDER}" fill="currentColor"/>`,
);
export const CheckGlyph = make_glyph('<path d="M20 6 9 17l-5-5"/>');
export const CubeGlyph = make_glyph(
  '<path d="M21 8a2 2 0 0 0-1-1.73l-7-4a2 2 0 0 0-2 0l-7 4A2 2 0 0 0 3 8v8a2 2 0 0 0 1 1.73l7 4a2 2 0 0 0 2 0l7-4A2 2 0 0 0 21 16Z"/><path d="m3.3 7 8.7 5 8.7-5M12 22V12"/>',
);
export const BackGlyph = make_glyph('<path d="m12 19-7-7 7-7M19 12H5"/>');
export const ExternalGlyph = make_glyph('<path d="M7 7h10v10M7 17 17 7"/>');
export const InfoGlyph = make_glyph('<circle cx="12" cy="12" r="10"/><path d="M12 16v-4M12 8h.01"/>');
export const SidebarGlyph = make_glyph('<rect width="18" height="18" x="3" y="3" rx="2"/><path d="M9 3v18"/>');
export const CircleGlyph = make_glyph('<circle cx="12" cy="12" r="9"/>', `<circle cx="12" cy="12" r="9" ${FILL}/>`);
export const PictureGlyph = make_glyph(
  '<rect width="18" height="18" x="3" y="3" rx="2"/><circle cx="9" cy="9" r="2"/><path d="m21 15-3.086-3.086a2 2 0 0 0-2.828 0L6 21"/>',
  `<rect width="18" height="18" x="3" y="3" rx="2" fill="currentColor"/><circle cx="9" cy="9" r="2" ${KNOCKOUT}/><path d="m21 15-3.086-3.086a2 2 0 0 0-2.828 0L6 21" ${KNOCKOUT}/>`,
);
export const TrashGlyph = make_glyph(`<path d="${TRASH}"/>`);
export const GlobeGlyph = make_glyph('<circle cx="12" cy="12" r="10"/><path d="M12 2a14.5 14.5 0 0 0 0 20 14.5 14.5 0 0 0 0-20M2 12h20"/>');
export const ClockGlyph = make_glyph(
  '<circle cx="12" cy="12" r="10"/><path d="M12 6v6l4 2"/>',
  `<circle cx="12" cy="12" r="10" fill="currentColor"/><path d="M12 6v6l4 2" ${KNOCKOUT}/>`,
);
export const PaletteGlyph = make_glyph(
  `<path d="${PALETTE}"/>${PALETTE_DOTS.map(([x, y]) => `<circle cx="${x}" cy="${y}" r=".5" fill="currentColor"/>`).join('')}`,
  `<path d="${PALETTE}" fill="currentColor"/>${PALETTE_DOTS.map(([x, y]) => `<circle cx="${x}" cy="${y}" r="1" fill="var(--glyph-knockout)" stroke="none"/>`).join('')}`,
);
export const GearGlyph = make_glyph(
  '<path d="M9.671 4.136a2.34 2.34 0 0 1 4.659 0 2.34 2.34 0 0 0 3.319 1.915 2.34 2.34 0 0 1 2.33 4.033 2.34 2.34 0 0 0 0 3.831 2.34 2.34 0 0 1-2.33 4.033 2.34 2.34 0 0 0-3.319 1.915 2.34 2.34 0 0 1-4.659 0 2.34 2.34 0 0 0-3.32-1.915 2.34 2.34 0 0 1-2.33-4.033 2.34 2.34 0 0 0 0-3.831A2.34 2.34 0 0 1 6.35 6.051a2.34 2.34 0 0 0 3.319-1.915"/><circle cx="12" cy="12" r="3"/>',
);
export const PencilGlyph = make_glyph(
  '<path d="M21.174 6.812a1 1 0 0 0-3.986-3.987L3.842 16.174a2 2 0 0 0-.5.83l-1.321 4.352a.5.5 0 0 0 .623.622l4.353-1.32a2 2 0 0 0 .83-.497zM15 5l4 4"/>',
);
export const PinGlyph = make_glyph(`<path d="${PIN}"/>`, `<path d="${PIN}" fill="currentColor"/>`);
export const RestoreGlyph = make_glyph('<path d="M3 12a9 9 0 1 0 9-9 9.75 9.75 0 0 0-6.74 2.74L3 8"/><path d="M3 3v5h5"/>');

export const glyph_set = Object.freeze({
  search: SearchGlyph,
  trend: TrendGlyph,
  plus: PlusGlyph,
  grid: GridGlyph,
  mosaic: MosaicGlyph,
  star: StarGlyph,
  chevron_left: ChevronLeftGlyph,
  chevron_right: ChevronRightGlyph,
  close: CloseGlyph,
  copy: CopyGlyph,
  download: DownloadGlyph,
  upload: UploadGlyph,
  refresh: RefreshGlyph,
  folder: FolderGlyph,
  open_folder: OpenFolderGlyph,
  check: CheckGlyph,
  cube: CubeGlyph,
  back: BackGlyph,
  external: ExternalGlyph,
  info: InfoGlyph,
  sidebar: SidebarGlyph,
  circle: CircleGlyph,
  picture: PictureGlyph,
  trash: TrashGlyph,
  globe: GlobeGlyph,
  clock: ClockGlyph,
  palette: PaletteGlyph,
  gear: GearGlyph,
  pencil: PencilGlyph,
  pin: PinGlyph,
  restore: RestoreGlyph,
});

// The rail's own 21 × 21 drawings: filled when the workspace is shown.
const RAIL = {
  icons: { line: grid(), filled: grid(FILL) },
  illustrations: {
    line: '<rect width="18" height="18" x="3" y="3" rx="2"/><circle cx="9" cy="9" r="2"/><path d="m21 15-3.086-3.086a2 2 0 0 0-2.828 0L6 21"/>',
    filled: `<rect width="18" height="18" x="3" y="3" rx="2" fill="currentColor"/><circle cx="9" cy="9" r="2" ${KNOCKOUT}/><path d="m21 15-3.086-3.086a2 2 0 0 0-2.828 0L6 21" ${KNOCKOUT}/>`,
  },
  projects: { line: `<path d="${FOLDER}"/>`, filled: `<path d="${FOLDER}" fill="currentColor"/>` },
  trash: {
    line: `<path d="${TRASH}"/>`,
    filled: `<path d="M3 6h18M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2"/><path d="M5 6h14v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2z" fill="currentColor"/><path d="M10 11v6M14 11v6" ${KNOCKOUT}/>`,
  },
};

export function RailGlyph({ mode, selected = false }) {
  const drawing = RAIL[mode] ?? RAIL.icons;
  return (
    <svg
      viewBox="0 0 24 24"
      width={21}
      height={21}
      fill="none"
      stroke="currentColor"
      strokeWidth={selected ? 2.2 : 1.9}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      dangerouslySetInnerHTML={{ __html: selected ? drawing.filled : drawing.line }}
    />
  );
}

const THEME = {
  light:
    '<circle cx="12" cy="12" r="4"/><path d="M12 2v2M12 20v2M4.93 4.93l1.41 1.41M17.66 17.66l1.41 1.41M2 12h2M20 12h2M6.34 17.66l-1.41 1.41M19.07 4.93l-1.41 1.41"/>',
  dark: '<path d="M20.985 12.486a9 9 0 1 1-9.473-9.472c.405-.022.617.46.402.803a6 6 0 0 0 8.268 8.268c.344-.215.825-.004.803.401"/>',
  system: '<rect width="20" height="14" x="2" y="3" rx="2"/><path d="M8 21h8M12 17v4"/>',
};

export function ThemeGlyph({ theme }) {
  return (
    <svg
      viewBox="0 0 24 24"
      width={19}
      height={19}
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      dangerouslySetInnerHTML={{ __html: THEME[theme] ?? THEME.system }}
    />
  );
}
