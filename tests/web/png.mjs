// Decoding the tests' PNG files: the desktop program's palette screens and the browser's screenshots.
import { inflateSync } from 'node:zlib';

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A non-interlaced PNG's header fields, palette and unfiltered rows (`stride` bytes each).
function readPng(bytes) {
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

// The colour numbers of a palette-indexed PNG, one byte a pixel, row by row, and its palette
// (0xRRGGBB numbers). Throws when the file is not a palette image.
export function decodeIndexedPng(bytes) {
  const { width, height, depth, colourType, palette, rows, stride } = readPng(bytes);
  if (colourType !== 3 || ![1, 2, 4, 8].includes(depth)) {
    throw new Error(`not a plain palette PNG (colour type ${colourType}, depth ${depth})`);
  }
  if (!palette) throw new Error('no palette');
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
  return { width, height, pixels, palette };
}

// The RGB pixels of an 8-bit RGB or RGBA PNG (a screenshot): rgb(x, y) is [r, g, b].
export function decodeRgbPng(bytes) {
  const { width, height, depth, channels, rows } = readPng(bytes);
  if (depth !== 8 || (channels !== 3 && channels !== 4)) {
    throw new Error(`not an 8-bit RGB PNG (depth ${depth}, ${channels} channels)`);
  }
  return { width, height, rgb: (x, y) => {
    const i = (y * width + x) * channels;
    return [rows[i], rows[i + 1], rows[i + 2]];
  } };
}
