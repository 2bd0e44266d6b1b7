import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useLayoutEffect, useMemo, useState } from 'react';
import { preview_tile } from '../../lib/svg/ink.js';
import ArtworkImage from '../../shared/ArtworkImage.jsx';
import { CloseGlyph, CopyGlyph } from '../../shared/glyphs.jsx';
import { use_resolved_theme } from '../../shared/theme.js';
import { preview_svg } from './preview.js';

// Card geometry, kept in step with projects.css.
const CARD_MIN_WIDTH = 168;
const CARD_GAP = 10;
const ROW_HEIGHT = 206;
const OVERSCAN_ROWS = 2;

function asset_columns(width) {
  return Math.max(1, Math.floor((width + CARD_GAP) / (CARD_MIN_WIDTH + CARD_GAP)));
}

const AssetCard = memo(function AssetCard({ asset, colour, theme, busy, copy, remove }) {
  const preview = useMemo(() => preview_svg(asset.svg, colour), [asset.svg, colour]);
  // The tile contrasts with the artwork's own ink, whatever colour it was added in.
  const tile = useMemo(() => preview_tile(preview, theme), [preview, theme]);
  return (
    <div className="asset-card" role="listitem" data-focus-key={asset.key}>
      <div className={`asset-preview preview-tile--${tile}`}>
        <ArtworkImage svg={preview} lazy />
      </div>
      <div className="asset-text">
        <span className="asset-title" title={asset.title}>
          {asset.title}
        </span>
        <span className="asset-source">{`${asset.kind === 'icon' ? '图标' : '插画'} · ${asset.source}`}</span>
      </div>
      <div className="asset-actions">
        <button type="button" className="secondary-button" disabled={busy} onClick={() => copy(asset)}>
          <CopyGlyph size={14} />
          复制 SVG
        </button>
        <button type="button" className="icon-button" aria-label={`从项目移除 ${asset.title}`} title="从项目移除" disabled={busy} onClick={() => remove(asset)}>
          <CloseGlyph size={15} />
        </button>
      </div>
    </div>
  );
});

// The project's cards in virtualised rows: a project may hold hundreds of
// assets, and only the rows in view are in the page.
export default function AssetGrid({ assets, colour, busy, copy, remove }) {
  const theme = use_resolved_theme();
  const [scroll, set_scroll] = useState(null);
  const [columns, set_columns] = useState(1);
  const rows = Math.ceil(assets.length / columns);
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => scroll,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN_ROWS,
  });

  // Measured before the first paint, then whenever the area is resized.
  useLayoutEffect(() => {
    if (!scroll) return undefined;
    set_columns(asset_columns(scroll.clientWidth));
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => set_columns(asset_columns(scroll.clientWidth)));
    observer.observe(scroll);
    return () => observer.disconnect();
  }, [scroll]);

  return (
    <div ref={set_scroll} className="asset-scroll">
      <div className="asset-grid" role="list" data-focus-list="assets" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            className="asset-row"
            role="presentation"
            style={{ transform: `translateY(${row.start}px)`, gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
          >
            {assets.slice(row.index * columns, row.index * columns + columns).map((asset) => (
              <AssetCard key={asset.key} asset={asset} colour={colour} theme={theme} busy={busy} copy={copy} remove={remove} />
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}
