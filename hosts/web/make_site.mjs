// Makes the web site from the built module: pages, icons, manifest, the stamped offline worker and the compressed copies a server sends.
// Usage: node make_site.mjs SOURCE_DIR MODULE_DIR SITE_DIR VERSION
// MODULE_DIR holds emscripten's vellumar.js and vellumar.wasm. Every file but the page, the worker
// and the manifest is written under a name that carries its content's hash (vellumar.0123abcdef01.wasm),
// so a server may let browsers keep it for good; the page and the worker name them.
import { createHash } from 'node:crypto';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants as zlib, deflateSync, gzipSync } from 'node:zlib';

const [source, moduleDir, site, version] = process.argv.slice(2);
if (!source || !moduleDir || !site || !version) {
  console.error('usage: node make_site.mjs SOURCE_DIR MODULE_DIR SITE_DIR VERSION');
  process.exit(2);
}

// The files under their own names: the address users keep, the worker browsers look for by
// name, and the manifest an installed app is known by.
const PLAIN = ['index.html', 'sw.js', 'manifest.webmanifest'];
// Digits of the SHA-256 in a hashed name: 48 bits, no two builds' files alike.
const HASH_DIGITS = 12;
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

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
// name.ext as name.HASH.ext (icons/vellumar-192.png as icons/vellumar-192.0123abcdef01.png).
function hashedName(name, bytes) {
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}.${sha256(bytes).slice(0, HASH_DIGITS)}${name.slice(dot)}`;
}
// Each name replaced in `text` by its file's name in the site: every one must be there.
function renamed(text, names, where) {
  for (const [from, to] of Object.entries(names)) {
    const pattern = new RegExp(`(?<![\\w.-])${from.replace(/[.]/g, '\\.')}(?![\\w-]|\\.\\w)`, 'g');
    if (!pattern.test(text)) throw new Error(`make_site: ${where} does not name ${from}`);
    text = text.replace(pattern, to);
  }
  return text;
}

// The site is made afresh: files of an earlier build would only be served stale.
await rm(site, { recursive: true, force: true });
await mkdir(join(site, 'icons'), { recursive: true });
const names = {};  // each file's plain name -> its name in the site
async function writeHashed(name, bytes) {
  names[name] = hashedName(name, bytes);
  await writeFile(join(site, names[name]), bytes);
}

const wasm = await readFile(join(moduleDir, 'vellumar.wasm'));
await writeHashed('vellumar.wasm', wasm);
// The emscripten glue names its module for a page that gives none (ours always does).
await writeHashed('vellumar.js', Buffer.from(renamed(await readFile(join(moduleDir, 'vellumar.js'), 'utf8'),
  { 'vellumar.wasm': names['vellumar.wasm'] }, 'vellumar.js')));
// A page opened from a folder cannot fetch the module; it loads this script instead, which
// hands the same bytes to the module loader.
await writeHashed('vellumar.wasm.js', Buffer.from(
  '// The program\'s module for a page opened from a folder, where the browser fetches no files.\n' +
  '(function () {\n' +
  `  const text = atob('${wasm.toString('base64')}');\n` +
  '  const bytes = new Uint8Array(text.length);\n' +
  '  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);\n' +
  '  globalThis.Module.wasmBinary = bytes.buffer;\n' +
  '})();\n'));
await writeHashed('key_translation.js', await readFile(join(source, 'hosts/web/key_translation.js')));
// The page shows how much of the module has come; the browser's count is of the bytes before
// compression, so it is told that size, and the names the module goes by.
const host = (await readFile(join(source, 'hosts/web/vellumar_host.js'), 'utf8'))
  .replace('__MODULE_BYTES__', String(wasm.length))
  .replace('__MODULE_FILE__', names['vellumar.wasm'])
  .replace('__MODULE_SCRIPT__', names['vellumar.wasm.js']);
await writeHashed('vellumar_host.js', Buffer.from(host));

const icons = [];
for (const size of ICON_SIZES) {
  const desktop = join(source, `assets/icons/hicolor/${size}x${size}/apps/vellumar.png`);
  const name = `icons/vellumar-${size}.png`;
  await writeHashed(name, existsSync(desktop) ? await readFile(desktop) : drawIcon(size));
  icons.push({ src: names[name], sizes: `${size}x${size}`, type: 'image/png', purpose: 'any' });
}
// A launcher that cuts icons to its own shape (a circle, a squircle) takes this one, drawn to
// the edges on the program's blue, so nothing of it is cut.
const MASKABLE_SIZE = 512;
const maskable = `icons/vellumar-maskable-${MASKABLE_SIZE}.png`;
await writeHashed(maskable, drawIcon(MASKABLE_SIZE));
icons.push({ src: names[maskable], sizes: `${MASKABLE_SIZE}x${MASKABLE_SIZE}`, type: 'image/png', purpose: 'maskable' });

await writeFile(join(site, 'index.html'), renamed(await readFile(join(source, 'hosts/web/index.html'), 'utf8'), {
  'key_translation.js': names['key_translation.js'],
  'vellumar_host.js': names['vellumar_host.js'],
  'vellumar.js': names['vellumar.js'],
  'vellumar.wasm': names['vellumar.wasm'],
  'icons/vellumar-192.png': names['icons/vellumar-192.png'],
}, 'index.html'));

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
// (Not the module's script for a page from a folder: a worker never runs for one.)
const cached = ['index.html', ...Object.values(names).filter((n) => n !== names['vellumar.wasm.js']),
  'manifest.webmanifest'];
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
const sent = ['sw.js', ...cached, names['vellumar.wasm.js']].filter((name) => COMPRESSED.test(name));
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
// The files under their own names are all there.
for (const name of PLAIN) if (!existsSync(join(site, name))) throw new Error(`make_site: ${name} was not made`);
