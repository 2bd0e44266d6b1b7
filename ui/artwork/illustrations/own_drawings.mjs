// Kemrit's own illustration packs, drawn as code so the twelve postcards share
// one frame and the line drawings one stroke style. build_catalog.mjs writes
// each drawing to its pack folder; only plain hex colours are used, so the
// page's recolouring finds every paint.

const svg = (width, height, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}" height="${height}">\n${body.trim()}\n</svg>\n`;

const round = (n) => Math.round(n * 10) / 10;

// A vertical gradient filling the whole picture.
const vertical_gradient = (id, stops) =>
  `<linearGradient id="${id}" x1="0" y1="0" x2="0" y2="1">${stops
    .map(([offset, colour]) => `<stop offset="${offset}" stop-color="${colour}"/>`)
    .join('')}</linearGradient>`;

const pine = (x, base, height, fill, snow) => {
  const w = height * 0.42;
  const tiers = [0, 0.3, 0.58].map((t) => {
    const top = base - height + t * height;
    const bottom = top + height * 0.5;
    const half = w * (0.6 + t * 0.7);
    return `<polygon points="${round(x)},${round(top)} ${round(x + half)},${round(bottom)} ${round(x - half)},${round(bottom)}" fill="${fill}"/>`;
  });
  const cap = snow
    ? `<polygon points="${round(x)},${round(base - height)} ${round(x + w * 0.25)},${round(base - height * 0.82)} ${round(x - w * 0.25)},${round(base - height * 0.82)}" fill="${snow}"/>`
    : '';
  return `<rect x="${round(x - 2.5)}" y="${round(base - height * 0.12)}" width="5" height="${round(height * 0.14)}" fill="#6b4a35"/>${tiers.join('')}${cap}`;
};

const cloud = (x, y, s, fill) =>
  `<g fill="${fill}"><circle cx="${x}" cy="${y}" r="${14 * s}"/><circle cx="${round(x + 16 * s)}" cy="${round(y - 8 * s)}" r="${18 * s}"/><circle cx="${round(x + 36 * s)}" cy="${y}" r="${14 * s}"/><rect x="${x}" y="${y}" width="${round(36 * s)}" height="${round(14 * s)}"/></g>`;

const gull = (x, y) =>
  `<path d="M${x} ${y}q6 -7 12 0q6 -7 12 0" fill="none" stroke="#1f3a5f" stroke-width="2.2" stroke-linecap="round"/>`;

// The shared postcard: cream card, the scene in a rounded window, a stamp with
// a small motif and a postmark over its edge.
const postcard = (id, { defs = '', scene, stamp }) =>
  svg(
    480,
    320,
    `
<defs>
<clipPath id="${id}-window"><rect x="24" y="24" width="432" height="272" rx="10"/></clipPath>
${defs}
</defs>
<rect x="6" y="6" width="468" height="308" rx="16" fill="#fdf8ef" stroke="#e8dcc6" stroke-width="2"/>
<g clip-path="url(#${id}-window)">
${scene.trim()}
</g>
<g transform="translate(384 36)">
<rect x="0" y="0" width="56" height="68" rx="2" fill="#fffdf8" stroke="#fffdf8" stroke-width="6" stroke-dasharray="3 3"/>
<rect x="5" y="5" width="46" height="58" fill="${stamp.ground}"/>
${stamp.motif}
</g>
<g fill="none" stroke="#1f3a5f" stroke-opacity="0.45" stroke-width="2">
<circle cx="376" cy="100" r="20"/>
<path d="M340 92q9 -6 18 0t18 0t18 0t18 0M340 100q9 -6 18 0t18 0t18 0t18 0M340 108q9 -6 18 0t18 0t18 0t18 0"/>
</g>
`,
  );

const stamp_sun_hills = (ground, sun, hill) => ({
  ground,
  motif: `<circle cx="34" cy="22" r="7" fill="${sun}"/><path d="M5 63V46l14 -12l12 10l9 -7l11 9v17z" fill="${hill}"/>`,
});

const postcards = [
  {
    name: 'mountain-lake',
    draw: (id) =>
      postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#bfe3f0'], [1, '#fdf1dc']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<circle cx="150" cy="92" r="24" fill="#f6c65b"/>
<polygon points="24,196 108,104 160,156 238,78 318,160 382,118 456,184 456,204 24,204" fill="#8fb3c9"/>
<polygon points="238,78 220,100 231,96 239,106 249,96 259,101" fill="#ffffff"/>
<polygon points="108,104 97,116 106,113 112,119 119,112" fill="#ffffff"/>
<path d="M24 204C90 170 150 186 210 198S330 176 456 196V212H24Z" fill="#4f7f7a"/>
<rect x="24" y="210" width="432" height="86" fill="#6fa8c7"/>
<g stroke="#ffffff" stroke-opacity="0.6" stroke-width="3" stroke-linecap="round">
<path d="M70 232H130M170 248H260M300 228H360M110 270H190M260 276H330M380 256H420"/>
</g>
<path d="M24 296V262C60 254 92 262 120 296Z" fill="#3d6b5c"/>
${pine(56, 262, 70, '#2f5d50')}${pine(88, 266, 52, '#2f5d50')}${pine(420, 214, 64, '#2f5d50')}${pine(444, 216, 48, '#2f5d50')}
`,
        stamp: stamp_sun_hills('#a8d5e2', '#f6c65b', '#4f7f7a'),
      }),
  },
  {
    name: 'seaside-lighthouse',
    draw: (id) =>
      postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#9fd3e6'], [1, '#fde9d0']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<polygon points="335,122 120,70 120,112" fill="#ffe9a6" fill-opacity="0.55"/>
<rect x="24" y="204" width="432" height="92" fill="#3f7fa6"/>
<g fill="none" stroke="#ffffff" stroke-opacity="0.7" stroke-width="3" stroke-linecap="round">
<path d="M48 230q10 -6 20 0t20 0M150 252q10 -6 20 0t20 0t20 0M70 276q10 -6 20 0t20 0M210 226q10 -6 20 0t20 0"/>
</g>
<path d="M262 296L286 218Q320 196 364 204L414 216L456 232V296Z" fill="#6b5b4e"/>
<path d="M286 218Q320 196 364 204L414 216L456 232V240L410 226L362 214Q322 208 290 228Z" fill="#7fa35b"/>
<polygon points="322,210 362,210 354,122 330,122" fill="#fdfaf3"/>
<polygon points="326,176 358,176 356,156 328,156" fill="#d9534f"/>
<polygon points="330,138 354,138 353,122 331,122" fill="#d9534f"/>
<polygon points="323,204 361,204 359,190 325,190" fill="#d9534f"/>
<rect x="326" y="102" width="32" height="20" fill="#fff3c4" stroke="#2e3a4b" stroke-width="3"/>
<polygon points="322,104 342,86 362,104" fill="#2e3a4b"/>
<rect x="320" y="120" width="44" height="5" fill="#2e3a4b"/>
<rect x="337" y="192" width="10" height="18" rx="5" fill="#2e3a4b"/>
${gull(120, 120)}${gull(170, 96)}${gull(214, 140)}
`,
        stamp: {
          ground: '#f7d6c3',
          motif: `<rect x="24" y="22" width="8" height="30" fill="#d9534f"/><polygon points="22,22 28,15 34,22" fill="#2e3a4b"/><rect x="5" y="52" width="46" height="11" fill="#3f7fa6"/>`,
        },
      }),
  },
  {
    name: 'city-dusk',
    draw: (id) => {
      const towers = [
        [40, 150, 46], [92, 120, 38], [136, 172, 30], [172, 96, 44], [222, 140, 34],
        [262, 110, 52], [320, 160, 36], [362, 130, 40], [408, 168, 48],
      ];
      const windows = towers
        .flatMap(([x, top, w], t) => {
          const out = [];
          for (let y = top + 12; y < 262; y += 16)
            for (let c = x + 7; c + 6 < x + w - 4; c += 12)
              if ((y + c + t * 7) % 5 !== 0) out.push(`<rect x="${c}" y="${y}" width="6" height="8" fill="#ffd27a"/>`);
          return out;
        })
        .join('');
      return postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#6d5a9c'], [0.55, '#f28f6b'], [1, '#fcd9a0']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<circle cx="240" cy="214" r="52" fill="#ffd27a"/>
<path d="M24 230H60V186H84V206H118V170H150V212H190V190H230V224H280V176H310V204H350V184H392V214H430V196H456V270H24Z" fill="#8a6f9e"/>
${towers.map(([x, top, w]) => `<rect x="${x}" y="${top}" width="${w}" height="${270 - top}" fill="#3d3559"/>`).join('')}
<polygon points="194,96 194,70 198,70 198,96" fill="#3d3559"/>
${windows}
<rect x="24" y="266" width="432" height="30" fill="#2d2744"/>
<g stroke="#ffd27a" stroke-opacity="0.55" stroke-width="3" stroke-linecap="round">
<path d="M60 278H90M150 286H200M226 276H256M300 284H340M390 278H420"/>
</g>
`,
        stamp: {
          ground: '#cfc2e6',
          motif: `<circle cx="28" cy="40" r="12" fill="#f28f6b"/><path d="M5 63V40h8v-10h9v14h8v-20h10v16h11v23z" fill="#3d3559"/>`,
        },
      });
    },
  },
  {
    name: 'hot-air-balloons',
    draw: (id) => {
      const balloon = (cx, cy, r, outer, inner) => {
        const e = `M${cx - r} ${cy}A${r} ${r} 0 0 1 ${cx + r} ${cy}C${cx + r} ${round(cy + 0.6 * r)} ${round(cx + 0.35 * r)} ${round(cy + 1.05 * r)} ${round(cx + 0.3 * r)} ${round(cy + 1.25 * r)}L${round(cx - 0.3 * r)} ${round(cy + 1.25 * r)}C${round(cx - 0.35 * r)} ${round(cy + 1.05 * r)} ${cx - r} ${round(cy + 0.6 * r)} ${cx - r} ${cy}Z`;
        const lens = `M${cx} ${cy - r}C${round(cx + 0.55 * r)} ${cy - r} ${round(cx + 0.5 * r)} ${round(cy + 0.9 * r)} ${round(cx + 0.3 * r)} ${round(cy + 1.25 * r)}L${round(cx - 0.3 * r)} ${round(cy + 1.25 * r)}C${round(cx - 0.5 * r)} ${round(cy + 0.9 * r)} ${round(cx - 0.55 * r)} ${cy - r} ${cx} ${cy - r}Z`;
        const basket_top = round(cy + 1.6 * r);
        return `<path d="${e}" fill="${outer}"/><path d="${lens}" fill="${inner}"/>
<path d="M${round(cx - 0.3 * r)} ${round(cy + 1.25 * r)}L${round(cx - 0.2 * r)} ${basket_top}M${round(cx + 0.3 * r)} ${round(cy + 1.25 * r)}L${round(cx + 0.2 * r)} ${basket_top}" stroke="#6b4a35" stroke-width="1.5"/>
<rect x="${round(cx - 0.24 * r)}" y="${basket_top}" width="${round(0.48 * r)}" height="${round(0.3 * r)}" rx="2" fill="#a0673f"/>`;
      };
      return postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#a9dcf5'], [1, '#eaf7fb']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
${cloud(60, 70, 1, '#ffffff')}${cloud(300, 120, 0.8, '#ffffff')}${cloud(230, 52, 0.6, '#ffffff')}
<path d="M24 240C100 200 170 214 240 236S380 216 456 226V296H24Z" fill="#9ccc8b"/>
<path d="M24 268C110 244 200 250 280 266S400 254 456 262V296H24Z" fill="#6faf6e"/>
${balloon(150, 110, 40, '#e76f51', '#fdf1dc')}
${balloon(290, 170, 24, '#2a9d8f', '#e9c46a')}
${balloon(380, 168, 16, '#f4a261', '#264653')}
`,
        stamp: {
          ground: '#fdf1dc',
          motif: `<circle cx="28" cy="28" r="14" fill="#e76f51"/><rect x="24" y="48" width="8" height="7" fill="#a0673f"/><path d="M20 38L24 48M36 38L32 48" stroke="#6b4a35" stroke-width="1.5"/>`,
        },
      });
    },
  },
  {
    name: 'tropical-beach',
    draw: (id) =>
      postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#8fd3e8'], [1, '#e6f6fa']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<circle cx="300" cy="86" r="26" fill="#ffd36b"/>
${cloud(90, 80, 0.7, '#ffffff')}
<rect x="24" y="168" width="432" height="60" fill="#2fa3b5"/>
<rect x="24" y="168" width="432" height="12" fill="#57bccb"/>
<path d="M24 214C120 200 220 222 300 210S420 204 456 214V296H24Z" fill="#f3dca4"/>
<path d="M24 214C120 200 220 222 300 210S420 204 456 214" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>
<path d="M108 262C112 210 124 160 148 118" fill="none" stroke="#8b5e3c" stroke-width="11" stroke-linecap="round"/>
<g fill="#2f8f5b">
<path d="M148 118C120 96 90 100 70 118C96 110 120 112 148 118Z"/>
<path d="M148 118C130 84 104 76 82 82C108 90 128 100 148 118Z"/>
<path d="M148 118C158 84 184 70 208 74C186 86 166 100 148 118Z"/>
<path d="M148 118C176 104 204 110 222 128C198 118 174 116 148 118Z"/>
<path d="M148 118C150 92 144 76 130 62C140 82 144 100 148 118Z"/>
</g>
<circle cx="144" cy="124" r="6" fill="#6b4a35"/><circle cx="154" cy="126" r="6" fill="#6b4a35"/>
<path d="M312 186A56 30 0 0 1 424 186Z" fill="#e76f51"/>
<path d="M340 186A28 30 0 0 1 368 156A28 30 0 0 1 396 186Z" fill="#fdf1dc"/>
<path d="M368 156V262" stroke="#6b4a35" stroke-width="4"/>
<rect x="300" y="252" width="96" height="22" rx="4" fill="#2a9d8f"/>
<rect x="300" y="260" width="96" height="6" fill="#e9c46a"/>
`,
        stamp: stamp_sun_hills('#bfe9f0', '#ffd36b', '#f3dca4'),
      }),
  },
  {
    name: 'snowy-cabin',
    draw: (id) => {
      const stars = [[60, 50], [110, 80], [170, 44], [232, 70], [290, 40], [70, 120], [200, 110], [330, 86]]
        .map(([x, y]) => `<circle cx="${x}" cy="${y}" r="2" fill="#ffffff"/>`)
        .join('');
      const flakes = [[50, 180], [120, 210], [190, 160], [260, 200], [330, 170], [400, 210], [430, 150], [90, 150]]
        .map(([x, y]) => `<circle cx="${x}" cy="${y}" r="3" fill="#ffffff" fill-opacity="0.85"/>`)
        .join('');
      return postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#1d2b53'], [1, '#46608f']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
${stars}
<path d="M300 52A22 22 0 1 0 320 82A18 18 0 1 1 300 52Z" fill="#fdf3c4"/>
<polygon points="24,214 120,112 196,186 276,100 372,196 456,140 456,230 24,230" fill="#7d93c2"/>
<polygon points="120,112 104,130 114,127 121,134 130,126 137,129" fill="#ffffff"/>
<polygon points="276,100 256,122 268,118 277,127 287,117 298,123" fill="#ffffff"/>
<path d="M24 226C120 212 220 230 300 220S420 214 456 222V296H24Z" fill="#eef3fb"/>
<rect x="250" y="176" width="12" height="30" fill="#5a3a2a"/>
<circle cx="258" cy="164" r="7" fill="#ffffff" fill-opacity="0.6"/><circle cx="266" cy="150" r="9" fill="#ffffff" fill-opacity="0.45"/>
<rect x="196" y="200" width="104" height="62" fill="#8b5a3c"/>
<polygon points="184,204 248,162 312,204" fill="#5a3a2a"/>
<path d="M184 204L248 162L312 204L302 204L248 170L194 204Z" fill="#ffffff"/>
<rect x="212" y="216" width="26" height="22" fill="#ffd36b"/>
<path d="M225 216V238M212 227H238" stroke="#8b5a3c" stroke-width="3"/>
<rect x="260" y="222" width="24" height="40" fill="#5a3a2a"/>
${pine(120, 266, 74, '#2e5a4f', '#ffffff')}${pine(360, 262, 66, '#2e5a4f', '#ffffff')}${pine(408, 268, 50, '#2e5a4f', '#ffffff')}
${flakes}
`,
        stamp: {
          ground: '#46608f',
          motif: `<path d="M28 12A9 9 0 1 0 36 24A7 7 0 1 1 28 12Z" fill="#fdf3c4"/><polygon points="14,50 28,36 42,50" fill="#8b5a3c"/><rect x="17" y="50" width="22" height="13" fill="#8b5a3c"/><rect x="5" y="58" width="46" height="5" fill="#eef3fb"/>`,
        },
      });
    },
  },
  {
    name: 'desert-sunset',
    draw: (id) => {
      const cactus = (x, base, h) =>
        `<g fill="#3f6f4f"><rect x="${x - 7}" y="${base - h}" width="14" height="${h}" rx="7"/><path d="M${x - 7} ${base - h * 0.45}h-10a5 5 0 0 1 -5 -5v-${round(h * 0.22)}a5 5 0 0 1 10 0v${round(h * 0.12)}h5z"/><path d="M${x + 7} ${base - h * 0.6}h10a5 5 0 0 0 5 -5v-${round(h * 0.18)}a5 5 0 0 0 -10 0v${round(h * 0.08)}h-5z"/></g>`;
      return postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#e76f51'], [0.5, '#f4a261'], [1, '#fde4b4']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<circle cx="250" cy="176" r="64" fill="#ffd98e"/>
<g stroke="#f8b070" stroke-width="5"><path d="M180 170H320M184 188H316M192 206H308"/></g>
<path d="M24 214C110 186 190 196 260 216S400 200 456 210V296H24Z" fill="#e9b872"/>
<path d="M24 250C90 228 170 232 240 250S380 236 456 246V296H24Z" fill="#d99a5b"/>
<path d="M24 280C120 262 220 270 300 282S420 274 456 278V296H24Z" fill="#c07c43"/>
${cactus(96, 244, 64)}${cactus(388, 240, 48)}
${gull(150, 96)}${gull(186, 78)}
`,
        stamp: stamp_sun_hills('#fde4b4', '#e76f51', '#d99a5b'),
      });
    },
  },
  {
    name: 'mountain-train',
    draw: (id) => {
      const car = (x, fill) =>
        `<rect x="${x}" y="178" width="58" height="30" rx="4" fill="${fill}"/><rect x="${x + 6}" y="184" width="12" height="10" rx="2" fill="#fdf1dc"/><rect x="${x + 23}" y="184" width="12" height="10" rx="2" fill="#fdf1dc"/><rect x="${x + 40}" y="184" width="12" height="10" rx="2" fill="#fdf1dc"/><circle cx="${x + 12}" cy="210" r="5" fill="#2b2b2b"/><circle cx="${x + 46}" cy="210" r="5" fill="#2b2b2b"/>`;
      return postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#cfe8f3'], [1, '#f4fbfd']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
${cloud(330, 66, 0.8, '#ffffff')}
<polygon points="24,190 110,90 190,170 270,84 360,176 456,110 456,240 24,240" fill="#9bb7a8"/>
<path d="M24 230C100 206 180 214 250 228S390 208 456 220V296H24Z" fill="#7aa08d"/>
<rect x="24" y="214" width="432" height="82" fill="#b5654a"/>
<path d="M52 296V270A36 36 0 0 1 124 270V296ZM164 296V270A36 36 0 0 1 236 270V296ZM276 296V270A36 36 0 0 1 348 270V296ZM388 296V270A36 36 0 0 1 460 270V296Z" fill="#7aa08d"/>
<path d="M24 226H456" stroke="#9a523a" stroke-width="3"/>
<path d="M24 213H456" stroke="#5a3a2a" stroke-width="2"/>
<circle cx="122" cy="150" r="9" fill="#ffffff" fill-opacity="0.85"/><circle cx="108" cy="136" r="12" fill="#ffffff" fill-opacity="0.7"/><circle cx="90" cy="118" r="15" fill="#ffffff" fill-opacity="0.5"/>
<rect x="116" y="160" width="12" height="20" fill="#2f4858"/>
<path d="M104 208V178H150V168H176V208Z" fill="#d64545"/>
<rect x="154" y="174" width="16" height="14" rx="2" fill="#fdf1dc"/>
<path d="M176 200H184V208H176Z" fill="#2f4858"/>
<circle cx="118" cy="210" r="6" fill="#2b2b2b"/><circle cx="160" cy="210" r="6" fill="#2b2b2b"/>
${car(186, '#2f4858')}${car(250, '#d64545')}${car(314, '#2f4858')}
`,
        stamp: {
          ground: '#cfe8f3',
          motif: `<path d="M10 40V28H30V22H44V40Z" fill="#d64545"/><circle cx="18" cy="42" r="3" fill="#2b2b2b"/><circle cx="38" cy="42" r="3" fill="#2b2b2b"/><rect x="5" y="46" width="46" height="17" fill="#b5654a"/>`,
        },
      });
    },
  },
  {
    name: 'sailing-trip',
    draw: (id) =>
      postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#bfe6f2'], [1, '#f5fbfd']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<circle cx="120" cy="84" r="24" fill="#ffd36b"/>
<path d="M330 190C344 170 380 166 404 190Z" fill="#7aa08d"/>
<path d="M372 178V150" stroke="#6b4a35" stroke-width="3"/>
<path d="M372 150c-8 -2 -14 2 -16 8M372 150c8 -3 14 0 17 6M372 150c-2 -8 2 -13 8 -15" fill="none" stroke="#2f8f5b" stroke-width="4" stroke-linecap="round"/>
<rect x="24" y="188" width="432" height="108" fill="#2d7fa8"/>
<g fill="none" stroke="#5aa6c9" stroke-width="4" stroke-linecap="round">
<path d="M40 212q12 -8 24 0t24 0t24 0M300 222q12 -8 24 0t24 0t24 0t24 0M60 262q12 -8 24 0t24 0t24 0t24 0M320 272q12 -8 24 0t24 0"/>
</g>
<path d="M196 96V222" stroke="#5a3a2a" stroke-width="4"/>
<polygon points="200,100 200,208 272,208" fill="#fffaf0"/>
<polygon points="192,112 192,208 146,208" fill="#f4e3c8"/>
<polygon points="198,96 198,82 216,89" fill="#e76f51"/>
<path d="M136 216H284L262 246H158Z" fill="#8b4a2b"/>
<path d="M136 216H284" stroke="#5a3a2a" stroke-width="4" stroke-linecap="round"/>
${gull(260, 70)}${gull(300, 96)}
`,
        stamp: {
          ground: '#bfe6f2',
          motif: `<polygon points="29,14 29,44 44,44" fill="#fffaf0"/><polygon points="26,20 26,44 14,44" fill="#e76f51"/><path d="M10 48H46L41 54H15Z" fill="#8b4a2b"/><rect x="5" y="55" width="46" height="8" fill="#2d7fa8"/>`,
        },
      }),
  },
  {
    name: 'flight-above-clouds',
    draw: (id) =>
      postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#7ec8e3'], [1, '#d8f1fa']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<path d="M60 210C120 150 200 130 300 120" fill="none" stroke="#ffffff" stroke-width="4" stroke-dasharray="10 10" stroke-linecap="round"/>
<g transform="rotate(-12 330 118)">
<path d="M270 118C270 108 284 104 300 104H374C392 104 402 112 402 118C402 124 392 132 374 132H300C284 132 270 128 270 118Z" fill="#f8fafc"/>
<path d="M392 110C398 110 402 114 402 118H388Z" fill="#1f3a5f"/>
<path d="M326 118L296 164H316L356 118Z" fill="#e76f51"/>
<path d="M330 112L310 82H324L350 112Z" fill="#d45d40"/>
<path d="M280 112L268 86H282L298 110Z" fill="#e76f51"/>
<g fill="#1f3a5f"><circle cx="310" cy="116" r="3"/><circle cx="322" cy="116" r="3"/><circle cx="334" cy="116" r="3"/><circle cx="346" cy="116" r="3"/><circle cx="358" cy="116" r="3"/><circle cx="370" cy="116" r="3"/></g>
</g>
<g fill="#ffffff">
<circle cx="60" cy="262" r="40"/><circle cx="120" cy="248" r="46"/><circle cx="190" cy="266" r="38"/><circle cx="250" cy="252" r="44"/><circle cx="320" cy="270" r="40"/><circle cx="390" cy="250" r="48"/><circle cx="450" cy="268" r="40"/>
<rect x="24" y="268" width="432" height="28"/>
</g>
<g fill="#e8f4fa"><circle cx="96" cy="292" r="22"/><circle cx="220" cy="296" r="26"/><circle cx="350" cy="294" r="24"/></g>
${cloud(90, 90, 0.7, '#ffffff')}
`,
        stamp: {
          ground: '#d8f1fa',
          motif: `<path d="M10 34C10 30 15 28 20 28H42C47 28 50 31 50 34C50 37 47 40 42 40H20C15 40 10 38 10 34Z" fill="#f8fafc" transform="rotate(-12 30 34)"/><path d="M26 36L18 50H25L34 36Z" fill="#e76f51"/><rect x="5" y="52" width="46" height="11" fill="#ffffff"/>`,
        },
      }),
  },
  {
    name: 'water-town',
    draw: (id) => {
      const house = (x, y, w, h) =>
        `<rect x="${x}" y="${y}" width="${w}" height="${h}" fill="#f7f5ef"/>
<path d="M${x - 6} ${y}H${x + w + 6}L${x + w - 8} ${y - 14}H${x + 8}Z" fill="#2f3640"/>
<rect x="${x - 4}" y="${y - 26}" width="14" height="26" fill="#f7f5ef"/><rect x="${x - 7}" y="${y - 31}" width="20" height="6" fill="#2f3640"/>
<rect x="${x + w - 10}" y="${y - 26}" width="14" height="26" fill="#f7f5ef"/><rect x="${x + w - 13}" y="${y - 31}" width="20" height="6" fill="#2f3640"/>
<rect x="${x + w / 2 - 7}" y="${y + h - 22}" width="14" height="22" fill="#2f3640"/>
<rect x="${x + 8}" y="${y + 12}" width="12" height="10" fill="#2f3640"/><rect x="${x + w - 20}" y="${y + 12}" width="12" height="10" fill="#2f3640"/>`;
      return postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#e3efe9'], [1, '#f7f4ea']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<path d="M24 150C80 110 130 118 180 140S280 104 340 126S420 120 456 132V200H24Z" fill="#b9cfc3"/>
${house(40, 150, 66, 64)}${house(120, 140, 58, 74)}${house(356, 146, 76, 68)}
<rect x="24" y="212" width="432" height="84" fill="#7fb3b0"/>
<g fill="none" stroke="#ffffff" stroke-opacity="0.6" stroke-width="3" stroke-linecap="round"><path d="M60 236H110M140 252H190M340 240H400M300 272H350M80 276H120"/></g>
<path d="M184 214C194 176 220 160 250 160S306 176 316 214H294C288 190 272 180 250 180S212 190 206 214Z" fill="#9aa5a0"/>
<path d="M176 214H324" stroke="#7d8883" stroke-width="5" stroke-linecap="round"/>
<path d="M206 214C212 238 228 246 250 246S288 238 294 214" fill="none" stroke="#9aa5a0" stroke-opacity="0.5" stroke-width="4"/>
<path d="M392 260C392 252 404 248 420 248H446L440 262H398Z" fill="#3b3b3b"/>
<path d="M404 250A14 12 0 0 1 432 250Z" fill="#5a5a5a"/>
<g fill="none" stroke="#6b9e5a" stroke-width="3" stroke-linecap="round">
<path d="M30 20C40 50 42 80 38 112M52 20C60 52 62 84 58 124M74 20C80 46 80 70 76 96M96 20C100 40 100 58 96 78M118 20C120 34 118 46 114 58"/>
</g>
<g fill="#6b9e5a"><ellipse cx="38" cy="112" rx="3" ry="6"/><ellipse cx="58" cy="124" rx="3" ry="6"/><ellipse cx="76" cy="96" rx="3" ry="6"/><ellipse cx="96" cy="78" rx="3" ry="6"/></g>
`,
        stamp: {
          ground: '#e3efe9',
          motif: `<rect x="14" y="30" width="28" height="20" fill="#f7f5ef"/><path d="M10 30H46L40 22H16Z" fill="#2f3640"/><rect x="24" y="40" width="8" height="10" fill="#2f3640"/><rect x="5" y="50" width="46" height="13" fill="#7fb3b0"/>`,
        },
      });
    },
  },
  {
    name: 'starry-camping',
    draw: (id) => {
      const stars = [[50, 46], [96, 70], [140, 40], [188, 84], [236, 52], [280, 96], [320, 60], [70, 110], [160, 126], [250, 132], [350, 120], [420, 150], [210, 30]]
        .map(([x, y], i) => `<circle cx="${x}" cy="${y}" r="${i % 3 === 0 ? 2.5 : 1.6}" fill="#fffbe8"/>`)
        .join('');
      return postcard(id, {
        defs: vertical_gradient(`${id}-sky`, [[0, '#141e3c'], [1, '#2b3d6b']]),
        scene: `
<rect x="0" y="0" width="480" height="320" fill="url(#${id}-sky)"/>
<ellipse cx="220" cy="90" rx="240" ry="30" transform="rotate(-18 220 90)" fill="#ffffff" fill-opacity="0.08"/>
${stars}
<polygon points="24,214 100,150 160,196 240,132 320,200 390,160 456,204 456,240 24,240" fill="#1d2a4d"/>
<path d="M24 232C120 220 240 236 320 228S420 224 456 230V296H24Z" fill="#24365a"/>
<ellipse cx="300" cy="262" rx="46" ry="14" fill="#ffb347" fill-opacity="0.22"/>
<polygon points="120,262 176,178 232,262" fill="#e9a23b"/>
<polygon points="176,178 160,262 192,262" fill="#b8741f"/>
<path d="M176 178L176 168" stroke="#e9a23b" stroke-width="3"/>
<path d="M276 270L324 258M276 258L324 270" stroke="#6b4a35" stroke-width="7" stroke-linecap="round"/>
<path d="M300 256C286 244 292 226 300 214C304 230 316 232 314 246C312 254 306 258 300 256Z" fill="#ff6b3d"/>
<path d="M300 256C294 250 296 240 300 232C303 242 308 244 306 250C305 254 303 256 300 256Z" fill="#ffd36b"/>
${pine(404, 262, 70, '#16223f')}${pine(436, 266, 54, '#16223f')}${pine(60, 262, 60, '#16223f')}
`,
        stamp: {
          ground: '#2b3d6b',
          motif: `<circle cx="14" cy="16" r="1.6" fill="#fffbe8"/><circle cx="40" cy="12" r="2" fill="#fffbe8"/><circle cx="30" cy="24" r="1.4" fill="#fffbe8"/><polygon points="12,56 28,30 44,56" fill="#e9a23b"/><rect x="5" y="56" width="46" height="7" fill="#24365a"/>`,
        },
      });
    },
  },
];

// Simple line drawings for empty, error and success screens.
const ink = '#334155';
const line = (body) =>
  svg(
    320,
    240,
    `
<g fill="none" stroke="${ink}" stroke-width="4" stroke-linecap="round" stroke-linejoin="round">
${body.trim()}
</g>
`,
  );
const blob = '<path d="M66 150C52 104 86 58 142 52C196 46 250 70 262 118C274 168 236 200 170 204C114 208 78 190 66 150Z" fill="#eef2ff" stroke="none"/>';

const product_states = [
  {
    name: 'empty-inbox',
    draw: () =>
      line(`
${blob}
<path d="M92 132L116 84H204L228 132V172A8 8 0 0 1 220 180H100A8 8 0 0 1 92 172Z" fill="#ffffff"/>
<path d="M92 132H132A28 16 0 0 0 188 132H228"/>
<path d="M160 48V66M124 58L132 72M196 58L188 72" stroke="#6366f1"/>
`),
  },
  {
    name: 'no-results',
    draw: () =>
      line(`
${blob}
<rect x="70" y="74" width="56" height="72" rx="6" fill="#ffffff" stroke-dasharray="6 8"/>
<circle cx="170" cy="112" r="42" fill="#ffffff"/>
<path d="M200 142L236 178" stroke-width="10"/>
<path d="M158 100A12 12 0 1 1 176 110C172 112 170 115 170 120" stroke="#6366f1"/>
<circle cx="170" cy="132" r="2.5" fill="#6366f1" stroke="#6366f1"/>
`),
  },
  {
    name: 'offline',
    draw: () =>
      line(`
${blob}
<path d="M104 168H212A34 34 0 0 0 212 100A46 46 0 0 0 126 92A38 38 0 0 0 104 168Z" fill="#ffffff"/>
<path d="M136 142A30 30 0 0 1 184 142M148 156A12 12 0 0 1 172 156" stroke="#6366f1"/>
<path d="M96 72L228 196" stroke="#ef4444"/>
`),
  },
  {
    name: 'success',
    draw: () =>
      line(`
${blob}
<circle cx="160" cy="122" r="48" fill="#d1fae5" stroke="#10b981"/>
<path d="M136 124L154 142L186 106" stroke="#10b981" stroke-width="6"/>
<path d="M92 70L100 82M236 92L226 100M88 170L100 164M230 164L220 156" stroke="#6366f1"/>
<circle cx="224" cy="64" r="4" fill="#f59e0b" stroke="none"/><circle cx="82" cy="120" r="4" fill="#f59e0b" stroke="none"/><circle cx="240" cy="130" r="3" fill="#6366f1" stroke="none"/>
`),
  },
  {
    name: 'not-found',
    draw: () =>
      line(`
${blob}
<rect x="64" y="56" width="192" height="132" rx="10" fill="#ffffff"/>
<path d="M64 82H256"/>
<circle cx="80" cy="69" r="2.5" fill="${ink}"/><circle cx="92" cy="69" r="2.5" fill="${ink}"/><circle cx="104" cy="69" r="2.5" fill="${ink}"/>
<g stroke="#6366f1" stroke-width="6">
<path d="M118 164V104L90 146H128"/>
<ellipse cx="160" cy="134" rx="16" ry="30"/>
<path d="M222 164V104L194 146H232"/>
</g>
`),
  },
  {
    name: 'empty-cart',
    draw: () =>
      line(`
${blob}
<path d="M70 70H94L114 154H214L234 94H104" fill="#ffffff"/>
<path d="M120 124H222"/>
<circle cx="126" cy="176" r="10" fill="#ffffff"/><circle cx="202" cy="176" r="10" fill="#ffffff"/>
<path d="M150 104V116M176 104V116M202 104V116" stroke="#6366f1"/>
<path d="M236 52L256 40M244 66L266 62M226 44L232 24" stroke="#f59e0b"/>
`),
  },
];

// Flat geometric tiles on warm paper.
const palette = { paper: '#f7f3ea', navy: '#264653', teal: '#2a9d8f', sand: '#e9c46a', orange: '#f4a261', coral: '#e76f51' };
const tile = (body) => svg(320, 320, `<rect width="320" height="320" fill="${palette.paper}"/>\n${body.trim()}`);

const hexagon = (cx, cy, r) =>
  Array.from({ length: 6 }, (_, i) => {
    const a = (Math.PI / 3) * i + Math.PI / 6;
    return `${round(cx + r * Math.cos(a))},${round(cy + r * Math.sin(a))}`;
  }).join(' ');

const geometric = [
  {
    name: 'overlapping-circles',
    draw: () =>
      tile(`
<circle cx="128" cy="132" r="76" fill="${palette.teal}" fill-opacity="0.85"/>
<circle cx="192" cy="132" r="76" fill="${palette.sand}" fill-opacity="0.85"/>
<circle cx="160" cy="188" r="76" fill="${palette.coral}" fill-opacity="0.8"/>
`),
  },
  {
    name: 'triangle-peaks',
    draw: () =>
      tile(`
<circle cx="226" cy="96" r="34" fill="${palette.orange}"/>
<polygon points="24,264 132,92 240,264" fill="${palette.navy}"/>
<polygon points="132,264 212,136 296,264" fill="${palette.teal}"/>
<polygon points="80,264 124,196 168,264" fill="${palette.sand}"/>
<rect x="24" y="264" width="272" height="12" fill="${palette.coral}"/>
`),
  },
  {
    name: 'bauhaus-grid',
    draw: () => {
      const c = [palette.navy, palette.teal, palette.sand, palette.orange, palette.coral];
      const shapes = [];
      for (let row = 0; row < 4; row++)
        for (let col = 0; col < 4; col++) {
          const x = 32 + col * 64;
          const y = 32 + row * 64;
          const k = (row * 3 + col) % 4;
          const fill = c[(row * 3 + col * 2) % 5];
          if (k === 0) shapes.push(`<rect x="${x}" y="${y}" width="64" height="64" fill="${fill}"/>`);
          else if (k === 1) shapes.push(`<path d="M${x} ${y + 64}V${y}A64 64 0 0 1 ${x + 64} ${y + 64}Z" fill="${fill}"/>`);
          else if (k === 2) shapes.push(`<circle cx="${x + 32}" cy="${y + 32}" r="26" fill="${fill}"/>`);
          else shapes.push(`<path d="M${x} ${y + 32}A32 32 0 0 1 ${x + 64} ${y + 32}Z" fill="${fill}"/><rect x="${x}" y="${y + 40}" width="64" height="24" fill="${c[(row + col) % 5]}"/>`);
        }
      return tile(shapes.join('\n'));
    },
  },
  {
    name: 'layered-waves',
    draw: () => {
      const colours = [palette.sand, palette.orange, palette.coral, palette.teal, palette.navy];
      const bands = colours.map((fill, i) => {
        const y = 96 + i * 40;
        return `<path d="M0 ${y}C53 ${y - 28} 107 ${y + 28} 160 ${y}S267 ${y - 28} 320 ${y}V320H0Z" fill="${fill}"/>`;
      });
      return tile(`<circle cx="96" cy="76" r="28" fill="${palette.coral}"/>\n${bands.join('\n')}`);
    },
  },
  {
    name: 'rainbow-arcs',
    draw: () => {
      const colours = [palette.navy, palette.teal, palette.sand, palette.orange, palette.coral];
      const arcs = colours.map((fill, i) => {
        const r = 128 - i * 24;
        return `<path d="M${160 - r} 232A${r} ${r} 0 0 1 ${160 + r} 232Z" fill="${fill}"/>`;
      });
      return tile(`${arcs.join('\n')}\n<rect x="24" y="232" width="272" height="10" fill="${palette.navy}"/>`);
    },
  },
  {
    name: 'honeycomb',
    draw: () => {
      const c = [palette.teal, palette.sand, palette.orange, palette.coral, palette.navy];
      const cells = [];
      const r = 34;
      const dx = r * Math.sqrt(3);
      for (let row = 0; row < 5; row++)
        for (let col = 0; col < 5; col++) {
          const cx = 40 + col * dx + (row % 2 ? dx / 2 : 0);
          const cy = 48 + row * r * 1.5;
          if (cx > 300 || (row + col) % 4 === 3) continue;
          const k = (row * 2 + col) % 5;
          cells.push(`<polygon points="${hexagon(cx, cy, r - 3)}" fill="${c[k]}"${k === 4 ? ' fill-opacity="0.9"' : ''}/>`);
        }
      return tile(cells.join('\n'));
    },
  },
];

export const own_drawings = {
  'kemrit-travel-postcards': postcards.map(({ name, draw }) => ({ name, svg: draw(`kp-${name}`) })),
  'kemrit-product-states': product_states.map(({ name, draw }) => ({ name, svg: draw() })),
  'kemrit-geometric': geometric.map(({ name, draw }) => ({ name, svg: draw() })),
};
