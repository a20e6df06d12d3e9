// The desktop program's side of the browser test: headless runs, their screens decoded from PNG.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { inflateSync } from 'node:zlib';

export const WIDTH = 640;
export const HEIGHT = 480;

// The standard 16-colour palette: the screens' PNG palettes and the canvas both use it.
export const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A non-interlaced PNG's header fields, palette and unfiltered rows (`stride` bytes each).
export function readPng(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (!signature.every((b, i) => bytes[i] === b)) throw new Error('not a PNG file');
  let width = 0, height = 0, depth = 0, colourType = 0, interlace = 0;
  let palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colourType = body[9];
      interlace = body[12];
    } else if (type === 'PLTE') {
      palette = [];
      for (let i = 0; i + 2 < body.length; i += 3) palette.push((body[i] << 16) | (body[i + 1] << 8) | body[i + 2]);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (interlace !== 0) throw new Error('an interlaced PNG');
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  if (!channels) throw new Error(`PNG colour type ${colourType}`);
  const bitsPerPixel = channels * depth;
  const raw = inflateSync(Buffer.concat(data));
  const stride = Math.ceil((width * bitsPerPixel) / 8);
  const rows = Buffer.alloc(stride * height);
  const bpp = Math.max(1, bitsPerPixel / 8);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; ++x) {
      const left = x >= bpp ? out[x - bpp] : 0;
      const upLeft = x >= bpp ? up[x - bpp] : 0;
      let v = line[x];
      if (filter === 1) v += left;
      else if (filter === 2) v += up[x];
      else if (filter === 3) v += (left + up[x]) >> 1;
      else if (filter === 4) v += paeth(left, up[x], upLeft);
      else if (filter !== 0) throw new Error(`bad filter ${filter} on row ${y}`);
      out[x] = v & 0xff;
    }
  }
  return { width, height, depth, colourType, channels, palette, rows, stride };
}

// The colour numbers of a palette-indexed PNG, one byte a pixel, row by row. Throws when the file
// is not a palette image or its palette is not the standard one (then an index is not a colour).
export function decodeIndexedPng(bytes) {
  const { width, height, depth, colourType, palette, rows, stride } = readPng(bytes);
  if (colourType !== 3 || ![1, 2, 4, 8].includes(depth)) {
    throw new Error(`not a plain palette PNG (colour type ${colourType}, depth ${depth})`);
  }
  if (!palette) throw new Error('no palette');
  palette.forEach((rgb, i) => {
    if (i < 16 && rgb !== PALETTE[i]) throw new Error(`palette entry ${i} is ${rgb.toString(16)}`);
  });
  const pixels = new Uint8Array(width * height);
  const perByte = 8 / depth;
  const mask = (1 << depth) - 1;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const byte = rows[y * stride + Math.floor(x / perByte)];
      const shift = 8 - depth * ((x % perByte) + 1);
      pixels[y * width + x] = (byte >> shift) & mask;
    }
  }
  return { width, height, pixels };
}

const run = promisify(execFile);

const SOUND_LOG = 'sound.log';

// Runs `vellumar --headless` on a key script in a fresh directory. Returns the exit status, the
// console, its error stream, the tones (frequencies in order), the screens of its shot:NAME.png
// items and at the end (as `final`), and the other files the run left in its directory (the
// reports), by name.
export async function runDesktop(binary, { seed, keys }) {
  const dir = await mkdtemp(join(tmpdir(), 'vellumar-desktop-'));
  try {
    let status = 0;
    let stdout = '';
    let stderr = '';
    try {
      ({ stdout, stderr } = await run(
        binary,
        ['--headless', '--seed', String(seed), '--keys', keys, '--screenshot', 'final.png',
          '--sound-log', SOUND_LOG],
        { cwd: dir, encoding: 'utf8', timeout: 60000 },
      ));
    } catch (e) {
      if (typeof e.code !== 'number') throw e;
      ({ code: status, stdout, stderr } = e);
    }
    const screens = {};
    const files = {};
    let tones = [];
    for (const name of await readdir(dir)) {
      const bytes = await readFile(join(dir, name));
      if (name === SOUND_LOG) {
        tones = bytes.toString('utf8').split('\n').filter((l) => l.length)
          .map((l) => Number(l.split(' ')[1]));
      } else if (name.endsWith('.png')) {
        screens[name.slice(0, -4)] = decodeIndexedPng(bytes).pixels;
      } else {
        files[name] = bytes;
      }
    }
    const lines = (text) => text.split('\n').filter((l) => l.length);
    return { status, console: lines(stdout), errors: lines(stderr), tones, screens, files };
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Fails the test with where two screens differ, unless they are equal.
export function assertSameScreen(actual, expected, where) {
  const difference = screenDifference(actual, expected);
  assert.equal(difference, null, `${where}: ${difference}`);
}

// Where two screens differ: the count and the first few places, for a readable failure.
export function screenDifference(actual, expected) {
  const places = [];
  let count = 0;
  for (let i = 0; i < expected.length; ++i) {
    if (actual[i] !== expected[i]) {
      if (places.length < 5) {
        places.push(`(${i % WIDTH}, ${Math.floor(i / WIDTH)}): ${actual[i]} instead of ${expected[i]}`);
      }
      ++count;
    }
  }
  return count === 0 ? null : `${count} pixels differ, e.g. ${places.join('; ')}`;
}
