// The browser's side of the browser test: the built page in headless Chromium, driven with real key events.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';

import { serveFolder } from '../../hosts/web/serve.mjs';
import { HEIGHT, PALETTE, WIDTH } from './desktop_reference.mjs';

// Playwright is installed in the build tree the tests run from, which NODE_PATH names
// (tests/scripts/web_browser.sh sets it); require, unlike import, looks there.
const { chromium } = createRequire(import.meta.url)('playwright-core');

// The Chromium on PATH; the test never downloads a browser of its own.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error('no Chromium on PATH (chromium, chromium-browser or google-chrome)');
}

const CHROMIUM_FLAGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// The served site and one browser for a whole test file. Playwright gives every launch a fresh
// profile directory of its own.
export async function startBrowser(siteDir) {
  const server = await serveFolder(siteDir, 0);
  const browser = await chromium.launch({ executablePath: findChromium(), args: CHROMIUM_FLAGS });
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    browser,
    origin,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

const IDLE_TIMEOUT_MS = 20000;

export class ProgramPage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('pageerror', (e) => this.errors.push(e.message));
  }

  static async open(session, seed) {
    const context = await session.browser.newContext({ acceptDownloads: true });
    const page = new ProgramPage(await context.newPage());
    page.context = context;
    await page.page.goto(`${session.origin}/?seed=${seed}`);
    await page.idle();
    return page;
  }

  // A page at any address (a file: one too) in a context of its own: a viewport, a device
  // scale, touch.
  static async openAt(session, url, contextOptions = {}) {
    const context = await session.browser.newContext({ acceptDownloads: true, ...contextOptions });
    const page = new ProgramPage(await context.newPage());
    page.context = context;
    await page.page.goto(url);
    await page.idle();
    return page;
  }

  async close() {
    await this.context.close();
  }

  state() {
    return this.page.evaluate(() => {
      const s = VellumarHost.state;
      return { ...s, keys: [...s.keys] };
    });
  }

  // Until the program waits for a key with every typed key taken.
  async idle() {
    await this.page.waitForFunction(
      () => window.VellumarHost && VellumarHost.state.blocked && VellumarHost.state.keys.length === 0,
      null, { timeout: IDLE_TIMEOUT_MS, polling: 5 });
  }

  async ended() {
    await this.page.waitForFunction(() => window.VellumarHost && VellumarHost.state.exitStatus !== null,
      null, { timeout: IDLE_TIMEOUT_MS });
  }

  // One key (a Playwright key name such as "F2" or "Control+KeyQ"), then until the program is idle.
  async press(key) {
    await this.page.keyboard.press(key);
    await this.idle();
  }

  // Typed one character at a time, each taken by the program before the next, as a user would.
  async type(text) {
    for (const ch of text) {
      await this.page.keyboard.type(ch);
      await this.idle();
    }
  }

  // A key down and up as the keyboard of another layout sends it: `code` is the key's place,
  // `key` what it types there.
  async pressAs(code, key) {
    const cdp = await this.context.newCDPSession(this.page);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', code, key, text: key, unmodifiedText: key });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key });
    await cdp.detach();
  }

  // The program's frame as colour numbers, one byte a pixel; a colour outside the palette reads
  // as 255. (What the page's canvas shows of it, at its scale, is the business of site.test.mjs.)
  async screen() {
    const encoded = await this.page.evaluate(({ palette, width, height }) => {
      const rgba = VellumarHost.frameCanvas().getContext('2d').getImageData(0, 0, width, height).data;
      const index = new Map(palette.map((rgb, i) => [rgb, i]));
      let text = '';
      for (let i = 0; i < width * height; ++i) {
        const rgb = (rgba[i * 4] << 16) | (rgba[i * 4 + 1] << 8) | rgba[i * 4 + 2];
        text += String.fromCharCode(index.has(rgb) ? index.get(rgb) : 255);
      }
      return btoa(text);
    }, { palette: PALETTE, width: WIDTH, height: HEIGHT });
    return new Uint8Array(Buffer.from(encoded, 'base64'));
  }
}
