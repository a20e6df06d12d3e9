// Completes the web site beside the built module: pages, icons, manifest, the stamped offline worker
// and the compressed copies a server sends.
// Usage: node make_site.mjs SOURCE_DIR SITE_DIR VERSION
import { createHash } from 'node:crypto';
import { copyFile, mkdir, readFile, readdir, rm, unlink, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants as zlib, deflateSync, gzipSync } from 'node:zlib';

const [source, site, version] = process.argv.slice(2);
if (!source || !site || !version) {
  console.error('usage: node make_site.mjs SOURCE_DIR SITE_DIR VERSION');
  process.exit(2);
}

const PAGES = ['index.html', 'vellumar_host.js', 'key_translation.js'];
// The sizes browsers ask of an installed web app; the desktop icons give them when they exist.
const ICON_SIZES = [192, 512];

// A PNG of RGBA pixels.
function encodePng(width, height, rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// Our own icon while the desktop ones are missing: a sine wave over the axes, in the program's
// colours (the blue of its windows, light grey, yellow).
// The maskable one is the same drawing: its axes and wave lie within the middle 80% circle that
// every mask keeps.
function drawIcon(size) {
  const rgba = Buffer.alloc(size * size * 4);
  const fill = (x0, y0, x1, y1, [r, g, b]) => {
    for (let y = Math.max(0, Math.floor(y0)); y < Math.min(size, Math.ceil(y1)); ++y) {
      for (let x = Math.max(0, Math.floor(x0)); x < Math.min(size, Math.ceil(x1)); ++x) {
        rgba.set([r, g, b, 255], (y * size + x) * 4);
      }
    }
  };
  fill(0, 0, size, size, [0x00, 0x00, 0xaa]);
  const axis = Math.max(1, Math.round(size / 64));
  const mid = size / 2;
  fill(size * 0.12, mid - axis / 2, size * 0.88, mid + axis / 2, [0xaa, 0xaa, 0xaa]);
  fill(mid - axis / 2, size * 0.12, mid + axis / 2, size * 0.88, [0xaa, 0xaa, 0xaa]);
  const radius = size / 40;
  for (let i = 0; i <= size * 4; ++i) {
    const t = i / (size * 4);
    const cx = size * (0.16 + 0.68 * t);
    const cy = mid - size * 0.26 * Math.sin(2 * Math.PI * t);
    fill(cx - radius, cy - radius, cx + radius, cy + radius, [0xff, 0xff, 0x55]);
  }
  return encodePng(size, size, rgba);
}

await mkdir(site, { recursive: true });
for (const page of PAGES) await copyFile(join(source, 'hosts/web', page), join(site, page));
// The page shows how much of the module has come; the browser's count is of the bytes before
// compression, so it is told that size.
const moduleBytes = (await readFile(join(site, 'vellumar.wasm'))).length;
const hostScript = join(site, 'vellumar_host.js');
await writeFile(hostScript, (await readFile(hostScript, 'utf8')).replace('__MODULE_BYTES__', String(moduleBytes)));

// A page opened from a folder cannot fetch vellumar.wasm; it loads this script instead, which
// hands the same bytes to the module loader.
const wasm = await readFile(join(site, 'vellumar.wasm'));
await writeFile(join(site, 'vellumar.wasm.js'),
  '// The program\'s module for a page opened from a folder, where the browser fetches no files.\n' +
  '(function () {\n' +
  `  const text = atob('${wasm.toString('base64')}');\n` +
  '  const bytes = new Uint8Array(text.length);\n' +
  '  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);\n' +
  '  globalThis.Module.wasmBinary = bytes.buffer;\n' +
  '})();\n');

const iconDir = join(site, 'icons');
await rm(iconDir, { recursive: true, force: true });
await mkdir(iconDir);
const icons = [];
for (const size of ICON_SIZES) {
  const desktop = join(source, `assets/icons/hicolor/${size}x${size}/apps/vellumar.png`);
  const name = `icons/vellumar-${size}.png`;
  if (existsSync(desktop)) await copyFile(desktop, join(site, name));
  else await writeFile(join(site, name), drawIcon(size));
  icons.push({ src: name, sizes: `${size}x${size}`, type: 'image/png', purpose: 'any' });
}
// A launcher that cuts icons to its own shape (a circle, a squircle) takes this one, drawn to
// the edges on the program's blue, so nothing of it is cut.
const MASKABLE_SIZE = 512;
const maskable = `icons/vellumar-maskable-${MASKABLE_SIZE}.png`;
await writeFile(join(site, maskable), drawIcon(MASKABLE_SIZE));
icons.push({ src: maskable, sizes: `${MASKABLE_SIZE}x${MASKABLE_SIZE}`, type: 'image/png', purpose: 'maskable' });

const manifest = {
  name: 'Vellumar: тригонометрические функции',
  short_name: 'Vellumar',
  lang: 'ru',
  start_url: './index.html',
  scope: './',
  display: 'standalone',
  orientation: 'any',
  background_color: '#000000',
  theme_color: '#0000aa',
  icons,
};
await writeFile(join(site, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');

// Everything the page needs, cached by the worker; its version changes with any byte of them,
// and each file's hash lets the worker keep only this build's bytes.
// (Not vellumar.wasm.js: a worker never runs for a page from a folder.)
const cached = [...PAGES, 'vellumar.js', 'vellumar.wasm', 'manifest.webmanifest', ...icons.map((i) => i.src)];
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const hash = createHash('sha256');
const files = [];
for (const name of cached) {
  const bytes = await readFile(join(site, name));
  hash.update(name + '\0');
  hash.update(bytes);
  files.push({ url: `./${name}`, sha256: sha256(bytes) });
}
// The folder's own address is the page.
files.unshift({ url: './', sha256: files[0].sha256 });
const worker = (await readFile(join(source, 'hosts/web/sw.js'), 'utf8'))
  .replace('__SITE_VERSION__', `${version}-${hash.digest('hex').slice(0, 16)}`)
  .replace('__SITE_FILES__', JSON.stringify(files));
await writeFile(join(site, 'sw.js'), worker);

// Compressed copies of every text and the module, for servers that send a file's .br or .gz
// beside it to a browser that takes it (serve.mjs, and nginx or Apache as docs/WEB.md sets
// them). The PNG icons are compressed already.
const COMPRESSED = /\.(html|js|mjs|wasm|webmanifest|txt|json|svg|css)$/;
const sent = ['sw.js', 'vellumar.wasm.js', ...cached].filter((name) => COMPRESSED.test(name));
for (const name of sent) {
  const bytes = await readFile(join(site, name));
  await writeFile(join(site, name + '.gz'), gzipSync(bytes, { level: 9 }));
  await writeFile(join(site, name + '.br'), brotliCompressSync(bytes, {
    params: {
      [zlib.BROTLI_PARAM_QUALITY]: zlib.BROTLI_MAX_QUALITY,
      [zlib.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      [zlib.BROTLI_PARAM_MODE]: name.endsWith('.wasm') ? zlib.BROTLI_MODE_GENERIC : zlib.BROTLI_MODE_TEXT,
    },
  }));
}
// Copies of a file this build no longer has would be sent for it.
for (const name of await readdir(site)) {
  const base = name.replace(/\.(br|gz)$/, '');
  if (base !== name && !sent.includes(base)) await unlink(join(site, name));
}

const known = [...cached, 'sw.js', 'icons', 'vellumar.wasm.js', ...sent.flatMap((n) => [n + '.gz', n + '.br'])];
const extra = (await readdir(site)).filter((n) => !known.includes(n));
if (extra.length) console.log(`make_site: other files in the site folder: ${extra.join(', ')}`);
