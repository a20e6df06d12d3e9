// The desktop program's side of the browser test: headless runs, their screens decoded from PNG.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { decodeIndexedPng } from './png.mjs';

export const WIDTH = 640;
export const HEIGHT = 480;

// The standard 16-colour palette: the screens' PNG palettes and the canvas both use it.
export const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// A screen of the desktop program: its colour numbers, once its palette is known to be the
// standard one (else an index is not a colour).
function decodeScreen(bytes) {
  const { width, height, pixels, palette } = decodeIndexedPng(bytes);
  palette.forEach((rgb, i) => {
    if (i < 16 && rgb !== PALETTE[i]) throw new Error(`palette entry ${i} is ${rgb.toString(16)}`);
  });
  return { width, height, pixels };
}

const run = promisify(execFile);

const SOUND_LOG = 'sound.log';

// Runs `vellumar --headless` on a key script in a fresh directory. Returns the exit status, the
// console, its error stream, the tones (frequencies in order), the screens of its shot:NAME.png
// items and at the end (as `final`), and the other files the run left in its directory (the
// reports), by name. `language` runs it in that language (its own messages on the error stream
// follow it), as the page runs in the page's.
export async function runDesktop(binary, { seed, keys, args = [], language = null }) {
  const env = language === null ? process.env
    : { ...process.env, LANGUAGE: language, LC_ALL: '', LC_MESSAGES: '', LANG: '' };
  const dir = await mkdtemp(join(tmpdir(), 'vellumar-desktop-'));
  try {
    let status = 0;
    let stdout = '';
    let stderr = '';
    try {
      ({ stdout, stderr } = await run(
        binary,
        ['--headless', '--seed', String(seed), '--keys', keys, '--screenshot', 'final.png',
          '--sound-log', SOUND_LOG, ...args],
        { cwd: dir, encoding: 'utf8', timeout: 60000, env },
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
        screens[name.slice(0, -4)] = decodeScreen(bytes).pixels;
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
