// Plot rows of sines with huge B in the browser, against sines computed exactly here and the desktop's screens.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { ProgramPage, startBrowser } from './browser_session.mjs';
import { HEIGHT, WIDTH, runDesktop, screenDifference } from './desktop_reference.mjs';

const binary = process.env.VELLUMAR_BINARY;
const siteDir = process.env.VELLUMAR_SITE_DIR;
if (!binary || !siteDir) throw new Error('set VELLUMAR_BINARY and VELLUMAR_SITE_DIR');

const SEED = 5;
const AMPLITUDE = 5;
const B_VALUES = [10n ** 12n, 10n ** 15n, 4n * 10n ** 17n, 10n ** 18n, 4n * 10n ** 18n];
const SIGNIFICAND_BITS = 40;

// 1/(2 pi) to FRACTION_BITS bits after the point, from Machin's formula in whole numbers.
const FRACTION_BITS = 400n;
function arctanOfInverse(x, bits) {
  const one = 1n << bits;
  let total = 0n;
  let term = one / x;
  for (let n = 1n, sign = 1n; term !== 0n; n += 2n, sign = -sign) {
    total += sign * (term / n);
    term /= x * x;
  }
  return total;
}
const GUARD_BITS = 64n;
const PI = 4n * (4n * arctanOfInverse(5n, FRACTION_BITS + GUARD_BITS) -
  arctanOfInverse(239n, FRACTION_BITS + GUARD_BITS)); // pi * 2^(FRACTION_BITS + GUARD_BITS)
const INVERSE_TWO_PI = (1n << (2n * (FRACTION_BITS + GUARD_BITS))) / (2n * PI) >> GUARD_BITS;

// A dyadic number m * 2^e (m a whole number of either sign) rounded to a stored real: 40
// significant bits, halves away from zero.
function roundStored({ m, e }) {
  const negative = m < 0n;
  let magnitude = negative ? -m : m;
  let exponent = e;
  const excess = magnitude.toString(2).length - SIGNIFICAND_BITS;
  if (excess > 0) {
    const unit = 1n << BigInt(excess);
    magnitude = (magnitude + unit / 2n) / unit;
    exponent += excess;
  }
  return { m: negative ? -magnitude : magnitude, e: exponent };
}

// sin(m * 2^e): the turn fraction of the argument exactly to 400 bits, then the double sine of
// what is left of a turn.
function exactSin({ m, e }) {
  const negative = m < 0n;
  let turns = (negative ? -m : m) * INVERSE_TWO_PI; // times 2^-FRACTION_BITS
  turns = e >= 0 ? turns << BigInt(e) : turns >> BigInt(-e);
  const fraction = turns & ((1n << FRACTION_BITS) - 1n);
  let turn = Number(fraction >> (FRACTION_BITS - 53n)) / 2 ** 53;
  if (turn >= 0.5) turn -= 1;
  const s = Math.sin(2 * Math.PI * turn);
  return negative ? -s : s;
}

// A double rounded to 40 significant bits, halves away from zero.
function roundStoredDouble(y) {
  if (y === 0) return 0;
  let scale = 2 ** (SIGNIFICAND_BITS - 1 - Math.floor(Math.log2(Math.abs(y))));
  while (Math.abs(y) * scale >= 2 ** SIGNIFICAND_BITS) scale /= 2;
  while (Math.abs(y) * scale < 2 ** (SIGNIFICAND_BITS - 1)) scale *= 2;
  return (Math.sign(y) * Math.floor(Math.abs(y) * scale + 0.5)) / scale;
}

function roundHalfEven(v) {
  const floor = Math.floor(v);
  const rest = v - floor;
  if (rest !== 0.5) return rest < 0.5 ? floor : floor + 1;
  return floor % 2 === 0 ? floor : floor + 1;
}

// The row of sample i of 5SIN(BX): x = i/32 and t = B*x are exact before t is stored.
function exactRow(b, i) {
  const bStored = roundStored({ m: b, e: 0 });
  const t = roundStored({ m: bStored.m * BigInt(i), e: bStored.e - 5 });
  const y = roundStoredDouble(AMPLITUDE * exactSin(t));
  return 240 - roundHalfEven(32 * y);
}

// The pixels of a line with both end points, as the screen draws it: along the longer axis one
// pixel a step, the other coordinate's offset i*m/n rounded with halves upwards.
function lightLine(lit, from, to) {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const xMajor = Math.abs(dx) >= Math.abs(dy);
  const n = Math.abs(xMajor ? dx : dy);
  const m = Math.abs(xMajor ? dy : dx);
  const majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
  for (let i = 0; i <= n; ++i) {
    const minorStep = n === 0 ? 0 : Math.floor((2 * i * m + n) / (2 * n));
    const major = (xMajor ? from.x : from.y) + majorSign * i;
    const minor = (xMajor ? from.y : from.x) + minorSign * minorStep;
    const [x, y] = xMajor ? [major, minor] : [minor, major];
    if (x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT) lit[y * WIDTH + x] = 1;
  }
}

// Which pixels the exact rows light, each point joined to the one before.
function expectedCurve(b) {
  const lit = new Uint8Array(WIDTH * HEIGHT);
  let previous = null;
  for (let i = -315; i <= 315; ++i) {
    if (i === 0) continue; // no sample on the y axis: the line runs on from 319 to 321
    const point = { x: 320 + i, y: exactRow(b, i) };
    lightLine(lit, previous ?? point, point);
    previous = point;
  }
  return lit;
}

// Pixels of the plot area that are black on the bare main screen: drawn there means not black.
function curveDifference(screen, bare, lit) {
  let count = 0;
  const places = [];
  for (let y = 4; y < 460; ++y) {
    for (let x = 5; x <= 635; ++x) {
      const p = y * WIDTH + x;
      if (bare[p] !== 0) continue;
      if ((screen[p] !== 0) !== (lit[p] === 1)) {
        if (places.length < 5) places.push(`(${x}, ${y}) ${lit[p] ? 'missing' : 'extra'}`);
        ++count;
      }
    }
  }
  return count === 0 ? null : `${count} pixels differ, e.g. ${places.join('; ')}`;
}

let session;
before(async () => {
  session = await startBrowser(siteDir);
});
after(async () => {
  await session?.close();
});

describe('sines of huge B in the browser', () => {
  it('lie on the rows of the exact sine, as on the desktop', async () => {
    const texts = B_VALUES.map((b) => `${AMPLITUDE}sin(${b}x)`);
    const desktop = await runDesktop(binary, {
      seed: SEED,
      keys: 'Enter shot:bare.png ' +
        texts.map((text, k) => `F3 F2 "${text}" Enter shot:graph${k}.png`).join(' '),
    });
    const page = await ProgramPage.open(session, SEED);
    try {
      await page.press('Enter');
      const bare = await page.screen();
      assert.equal(screenDifference(bare, desktop.screens.bare), null);
      for (const [k, text] of texts.entries()) {
        await page.press('F3');
        await page.press('F2');
        await page.type(text);
        await page.press('Enter');
        const screen = await page.screen();
        assert.equal(curveDifference(screen, bare, expectedCurve(B_VALUES[k])), null, `${text} in the browser`);
        assert.equal(curveDifference(desktop.screens[`graph${k}`], bare, expectedCurve(B_VALUES[k])), null,
          `${text} on the desktop`);
        assert.equal(screenDifference(screen, desktop.screens[`graph${k}`]), null, `${text}: browser and desktop`);
      }
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });
});
