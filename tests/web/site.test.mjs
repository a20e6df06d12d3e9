// The web site as users meet it: from a folder, offline, on every screen size, by touch, with shared links, readable.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { cp, mkdir, mkdtemp, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { after, before, describe, it } from 'node:test';

import { serveFolder } from '../../hosts/web/serve.mjs';
import { ProgramPage, startBrowser } from './browser_session.mjs';
import {
  HEIGHT, PALETTE, WIDTH, assertSameScreen, runDesktop,
} from './desktop_reference.mjs';
import { decodeRgbPng } from './png.mjs';
import { siteFile } from './site_files.mjs';

const binary = process.env.VELLUMAR_BINARY;
const siteDir = process.env.VELLUMAR_SITE_DIR;
if (!binary || !siteDir) throw new Error('set VELLUMAR_BINARY and VELLUMAR_SITE_DIR');

const SEED = 7;
const FUNCTION_TEXT = '2sin(3x+1)';
const ANALYSED = `Enter F2 "${FUNCTION_TEXT}" Enter F4`;

let session;
before(async () => {
  session = await startBrowser(siteDir);
});
after(async () => {
  await session?.close();
});

// Plays a key script on the page with real key events, each taken before the next.
async function typeScript(page, keys) {
  for (const key of keys) {
    if (key.startsWith('"')) await page.type(key.slice(1, -1));
    else await page.press(key);
  }
}
const ANALYSED_KEYS = ['Enter', 'F2', `"${FUNCTION_TEXT}"`, 'Enter', 'F4'];

// Where the page shows the canvas, in device pixels, and what the stage around it holds.
function layout(page) {
  return page.page.evaluate(() => {
    const box = (el) => (el && el.getClientRects().length ? el.getBoundingClientRect().toJSON() : null);
    return {
      ratio: devicePixelRatio,
      viewport: [innerWidth, innerHeight],
      canvas: box(document.getElementById('screen')),
      stage: box(document.getElementById('stage')),
      keys: box(document.getElementById('keys')),
      bar: box(document.getElementById('bar')),
      scale: VellumarHost.state.scale,
    };
  });
}

// What the user sees of the canvas, brought down to 640x480 by the centre of each screen pixel's
// place, against the program's screen. Where a pixel and its eight neighbours have one colour,
// the sample must be that colour whatever the scale; at a whole multiple every sample must be
// exact; elsewhere (an edge under a smooth step) a sample must be a mix of its own colour and its
// neighbours', its own weighing at least a quarter when the picture is enlarged.
async function compareShown(page, reference, where) {
  const { canvas, ratio } = await layout(page);
  const shot = decodeRgbPng(await page.page.screenshot({ scale: 'device' }));
  const x0 = Math.round(canvas.x * ratio), y0 = Math.round(canvas.y * ratio);
  const w = Math.round(canvas.width * ratio), h = Math.round(canvas.height * ratio);
  const whole = w % WIDTH === 0 && h % HEIGHT === 0;
  const colour = (x, y) => {
    const rgb = PALETTE[reference[Math.min(HEIGHT - 1, Math.max(0, y)) * WIDTH + Math.min(WIDTH - 1, Math.max(0, x))]];
    return [(rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff];
  };
  const TOLERANCE = 6;
  let wrong = 0, uniform = 0;
  const examples = [];
  for (let y = 0; y < HEIGHT; ++y) {
    for (let x = 0; x < WIDTH; ++x) {
      const got = shot.rgb(x0 + Math.floor((x + 0.5) * w / WIDTH), y0 + Math.floor((y + 0.5) * h / HEIGHT));
      const own = colour(x, y);
      const around = [];
      for (let dy = -1; dy <= 1; ++dy) for (let dx = -1; dx <= 1; ++dx) around.push(colour(x + dx, y + dy));
      const same = around.every((c) => c.every((v, i) => v === own[i]));
      if (same) ++uniform;
      // Enlarged, a pixel's own colour weighs at least a half across and a half down in the
      // sample; reduced, it may weigh less, but nothing outside its neighbours comes in.
      const ownShare = w >= WIDTH ? 0.25 : 0;
      const ok = whole || same
        ? got.every((v, i) => Math.abs(v - own[i]) <= TOLERANCE)
        : got.every((v, i) => v >= Math.min(...around.map((c) => c[i])) - TOLERANCE &&
                              v <= Math.max(...around.map((c) => c[i])) + TOLERANCE &&
                              Math.abs(v - own[i]) <= (1 - ownShare) * Math.max(...around.map((c) => Math.abs(c[i] - own[i]))) + TOLERANCE);
      if (!ok) {
        ++wrong;
        if (examples.length < 5) examples.push(`(${x}, ${y}) ${got} for ${own}`);
      }
    }
  }
  assert.ok(uniform > WIDTH * HEIGHT / 2, `${where}: the screen has plain areas to check`);
  assert.equal(wrong, 0, `${where}: ${wrong} pixels of the canvas differ, e.g. ${examples.join('; ')}`);
}

// The canvas is a 4:3 rectangle wholly inside the viewport, clear of the page's controls, and the
// largest the stage holds: the largest whole multiple from two up, else filling one side; and it
// sits on whole device pixels.
function assertFits(box, where) {
  const { canvas, stage, ratio, viewport } = box;
  const eps = 0.01;
  assert.ok(canvas.x >= -eps && canvas.y >= -eps && canvas.right <= viewport[0] + eps &&
    canvas.bottom <= viewport[1] + eps, `${where}: the canvas ${JSON.stringify(canvas)} is inside the viewport`);
  const w = Math.round(canvas.width * ratio), h = Math.round(canvas.height * ratio);
  assert.equal(w * 3, h * 4, `${where}: ${w}x${h} device pixels is 4:3`);
  for (const v of [canvas.x, canvas.y, canvas.width, canvas.height]) {
    assert.ok(Math.abs(v * ratio - Math.round(v * ratio)) < 0.01, `${where}: ${v} CSS pixels is whole device pixels`);
  }
  for (const control of [box.keys, box.bar]) {
    if (!control) continue;
    const apart = canvas.bottom <= control.top + eps || canvas.right <= control.left + eps ||
      control.bottom <= canvas.top + eps || control.right <= canvas.left + eps;
    assert.ok(apart, `${where}: the controls ${JSON.stringify(control)} do not cover the picture`);
  }
  const across = Math.floor(stage.width * ratio), down = Math.floor(stage.height * ratio);
  const whole = Math.floor(Math.min(across / WIDTH, down / HEIGHT));
  if (box.scale.mode === 'whole' && whole >= 2) {
    assert.deepEqual([w, h], [WIDTH * whole, HEIGHT * whole], `${where}: the largest whole multiple`);
  } else {
    // Filled on one side, up to a few pixels that keep the size a whole number of layout units.
    assert.ok(across - w <= across * 0.01 || down - h <= down * 0.01,
      `${where}: ${w}x${h} fills ${across}x${down} on one side`);
  }
  // Whole multiples or not, at most a quarter of the largest 4:3 picture is left unused.
  const largest = Math.min(across / 4, down / 3) ** 2 * 12;
  assert.ok(w * h >= 0.75 * largest, `${where}: ${w}x${h} uses ${(100 * w * h / largest).toFixed(1)}% of the room`);
  return { w, h, share: w * h / largest };
}

describe('the site opened from a folder', () => {
  it('starts, shows the desktop\'s screens on the canvas and says nothing is wrong', async () => {
    const desktop = await runDesktop(binary, { seed: SEED, keys: `shot:about.png ${ANALYSED}` });
    const url = `${pathToFileURL(join(siteDir, 'index.html')).href}?seed=${SEED}`;
    const page = await ProgramPage.openAt(session, url, { viewport: { width: 1280, height: 1040 } });
    try {
      assertSameScreen(await page.screen(), desktop.screens.about, 'the about box');
      await typeScript(page, ANALYSED_KEYS);
      assertSameScreen(await page.screen(), desktop.screens.final, 'analysed');
      assertFits(await layout(page), 'file:');
      await compareShown(page, desktop.screens.final, 'file:');
      const state = await page.state();
      assert.equal(state.failure, null);
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('a program that cannot start', () => {
  // [what is wrong, how to break a copy of the site, a script run before the page's own, what the page must name]
  const CASES = [
    ['the program\'s script is missing', ['vellumar.js'], null, siteFile(siteDir, 'vellumar.js')],
    ['the module of a page from a folder is missing', ['vellumar.wasm.js'], null, siteFile(siteDir, 'vellumar.wasm.js')],
    ['the page\'s host script is missing', ['vellumar_host.js'], null, siteFile(siteDir, 'vellumar_host.js')],
    ['the browser has no WebAssembly', [], 'delete globalThis.WebAssembly;', 'WebAssembly'],
  ];
  for (const [title, missing, initScript, named] of CASES) {
    it(`says why in Russian when ${title}`, async () => {
      const copy = await mkdtemp(join(tmpdir(), 'vellumar-broken-'));
      const context = await session.browser.newContext();
      try {
        await cp(siteDir, copy, { recursive: true });
        for (const name of missing) await rm(join(copy, siteFile(copy, name)));
        if (initScript) await context.addInitScript(initScript);
        const page = await context.newPage();
        await page.goto(pathToFileURL(join(copy, 'index.html')).href);
        const notice = page.locator('#notice.error');
        await notice.waitFor({ timeout: 10000 });
        const text = await notice.textContent();
        assert.match(text, /^Программа не (запустилась|может запуститься)/, text);
        assert.ok(text.includes(named), text);
        assert.match(text, /Скопируйте|Откройте/, `${text}: says what to do`);
      } finally {
        await context.close();
        await rm(copy, { recursive: true, force: true });
      }
    });
  }

  it('says why in Russian when the module does not come over http, and stops saying it loads', async () => {
    const site = await servedCopy();
    const context = await session.browser.newContext();
    try {
      const module = siteFile(site.copy, 'vellumar.wasm');
      for (const suffix of ['', '.br', '.gz']) await rm(join(site.copy, module + suffix));
      const page = await context.newPage();
      await page.goto(site.url);
      const notice = page.locator('#notice.error');
      await notice.waitFor({ timeout: 10000 });
      const text = await notice.textContent();
      assert.ok(text.startsWith(`Программа не запустилась: не загрузился модуль ${module} (HTTP 404)`), text);
      assert.match(text, /обновите страницу/, text);
      assert.equal(await page.locator('#loading').count(), 0, 'no loading line over the error');
    } finally {
      await context.close();
      await site.remove();
    }
  });
});

// A copy of the site served on a port of its own, stopped and started again at will.
async function servedCopy() {
  const copy = await mkdtemp(join(tmpdir(), 'vellumar-site-'));
  await cp(siteDir, copy, { recursive: true });
  let server = await serveFolder(copy, 0);
  const port = server.address().port;
  const stop = () => new Promise((done) => {
    if (!server) return done();
    server.closeAllConnections();
    server.close(() => done());
    server = null;
  });
  return {
    copy,
    port,
    url: `http://127.0.0.1:${port}/?seed=${SEED}`,
    stop,
    async start(listener) {
      await stop();
      server = listener ? createServer(listener) : await serveFolder(copy, port);
      if (listener) await new Promise((done) => server.listen(port, '127.0.0.1', done));
    },
    async remove() {
      await stop();
      await rm(copy, { recursive: true, force: true });
    },
  };
}

const SOURCE_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// emscripten's output beside the site, which the build makes the site from.
const MODULE_DIR = join(siteDir, '..', 'module');

// A new build in the copy, made as the build makes one: another page and another host script
// (so new hashed names), with the same module.
async function newBuild(copy, { routes = true } = {}) {
  const source = await mkdtemp(join(tmpdir(), 'vellumar-source-'));
  try {
    await mkdir(join(source, 'hosts/web'), { recursive: true });
    await symlink(join(SOURCE_DIR, 'assets'), join(source, 'assets'));
    for (const name of ['index.html', 'vellumar_host.js', 'key_translation.js', 'sw.js']) {
      let text = await readFile(join(SOURCE_DIR, 'hosts/web', name), 'utf8');
      if (name === 'index.html') text = text.replace('<title>', '<meta name="build" content="second">\n<title>');
      if (name === 'vellumar_host.js') text += '// the second build\n';
      if (name === 'sw.js' && !routes) text = WITHOUT_ROUTES + text;
      await writeFile(join(source, 'hosts/web', name), text);
    }
    await promisify(execFile)(process.execPath, [join(SOURCE_DIR, 'hosts/web/make_site.mjs'), source, MODULE_DIR, copy, 'second']);
  } finally {
    await rm(source, { recursive: true, force: true });
  }
}

// The addresses the worker of the site in `folder` keeps, and the name of its cache.
async function workerFiles(folder, origin) {
  const worker = await readFile(join(folder, 'sw.js'), 'utf8');
  return {
    cache: 'vellumar-' + worker.match(/const VERSION = '([^']*)'/)[1],
    urls: JSON.parse(worker.match(/const FILES = (.*);/)[1]).map((f) => new URL(f.url, origin + '/').href).sort(),
  };
}

// A browser without the worker's cache routes: the worker's fetch handler answers everything.
// The worker's compressed copies, which the server sends, are written again with it.
const WITHOUT_ROUTES = 'delete InstallEvent.prototype.addRoutes;\n';
async function withoutRoutes(copy) {
  const worker = join(copy, 'sw.js');
  const text = Buffer.from(WITHOUT_ROUTES + await readFile(worker, 'utf8'));
  await writeFile(worker, text);
  await writeFile(worker + '.gz', gzipSync(text));
  await writeFile(worker + '.br', brotliCompressSync(text));
}

// Where the page at `url` and its scripts came from: 'cache' when the browser answered them from
// the worker's cache by itself, '' when the worker's fetch handler did.
async function sourcesAt(page, url) {
  await page.page.goto(url);
  await page.idle();
  return page.page.evaluate(() => [...new Set([performance.getEntriesByType('navigation')[0],
    ...performance.getEntriesByType('resource').filter((e) => /\.(js|wasm)$/.test(e.name))]
    .map((e) => e.workerMatchedSourceType))]);
}

for (const routes of [true, false]) describe(`the site offline, ${routes ? 'answered by the browser from the worker\'s cache' : 'in a browser without cache routes'}`, () => {
  let desktop;
  before(async () => {
    desktop = await runDesktop(binary, { seed: SEED, keys: 'shot:about.png' });
  });
  const controlled = (page) => page.page.waitForFunction(() => navigator.serviceWorker.controller !== null,
    null, { timeout: 20000 });
  const reload = async (page) => {
    await page.page.reload();
    await page.idle();
  };
  // The browser looks for a new worker by itself about a second after the last request its
  // worker answered (the fetch handler answers every file when there are no routes).
  const BROWSER_UPDATE_DELAY_MS = 3000;
  const cacheNames = (page) => page.page.evaluate(() => caches.keys());

  it('is installable, starts from its copy once visited, and takes a new build from the next start', async () => {
    const site = await servedCopy();
    if (!routes) await withoutRoutes(site.copy);
    const page = await ProgramPage.openAt(session, site.url);
    try {
      await controlled(page);
      // Installable: the browser finds nothing wrong with the manifest, its icons and the worker
      // (a test browser's private profile is the one thing it objects to).
      const cdp = await page.context.newCDPSession(page.page);
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      assert.match(manifest.data, /"name": "Vellumar/);
      assert.ok(JSON.parse(manifest.data).icons.some((icon) => icon.purpose === 'maskable'), 'a maskable icon');
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), []);
      await cdp.detach();
      assert.ok((await page.page.getAttribute('meta[name="description"]', 'content')).length > 50);

      await site.stop();
      await reload(page);
      assertSameScreen(await page.screen(), desktop.screens.about, 'offline, the about box');
      assert.equal((await page.state()).failure, null);
      // Online, the page starts from the copy as well: nothing of it comes from the network.
      await site.start();
      await reload(page);
      const fromNetwork = await page.page.evaluate(() => performance.getEntriesByType('resource')
        .filter((e) => /\.(js|wasm)$/.test(e.name) && e.transferSize > 0).map((e) => e.name));
      assert.deepEqual(fromNetwork, [], 'nothing waits for the network');

      // A new build: fetched in the background while the old one runs, which says so; the next
      // start is the new build, offline too, and the worker keeps its files in place of the old.
      const origin = `http://127.0.0.1:${site.port}`;
      const old = await workerFiles(site.copy, origin);
      // The page started from the cache asks for a new build itself (at its first key wait);
      // that look, and the browser's own, are over before the build.
      await page.page.waitForFunction(() => VellumarHost.state.updateAsked, null, { timeout: 20000 });
      await page.page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.update()));
      await page.page.waitForTimeout(BROWSER_UPDATE_DELAY_MS);
      await newBuild(site.copy, { routes });
      const fresh = await workerFiles(site.copy, origin);
      const oldHost = old.urls.find((url) => /vellumar_host\./.test(url));
      assert.ok(oldHost && !fresh.urls.includes(oldHost), 'the new build names its host script anew');
      await reload(page);
      const secondBuild = () => page.page.evaluate(() => document.querySelector('meta[name="build"]') !== null);
      assert.equal(await secondBuild(), false, 'the build that was cached starts');
      await page.page.waitForFunction(() => VellumarHost.state.updateReady, null, { timeout: 20000 });
      assert.match(await page.page.textContent('#notice'), /новая версия/);
      await page.page.waitForFunction(async (cache) => {
        const names = await caches.keys();
        return names.length === 1 && names[0] === cache;
      }, fresh.cache, { timeout: 20000, polling: 100 });
      const kept = await page.page.evaluate(async (cache) => (await (await caches.open(cache)).keys())
        .map((request) => request.url).sort(), fresh.cache);
      assert.deepEqual(kept, fresh.urls, 'the cache holds the new build\'s files, and none of the old');
      await reload(page);
      assert.ok(await secondBuild(), 'the new build at the next start');
      await site.stop();
      await reload(page);
      assert.ok(await secondBuild(), 'offline, the new build from the cache');
      assertSameScreen(await page.screen(), desktop.screens.about, 'offline after the update');
      assert.deepEqual(await sourcesAt(page, `http://127.0.0.1:${site.port}/`), [routes ? 'cache' : ''],
        'the plain address and its files come from the cache without the worker, where the browser can');
      assert.ok(await secondBuild(), 'the plain address starts the new build too');
    } finally {
      await page.close();
      await site.remove();
    }
  });

  // A school's or a hotel's network shows its login page for every address until one signs in.
  it('keeps the program when a login portal answers 200 for every file', async () => {
    const site = await servedCopy();
    if (!routes) await withoutRoutes(site.copy);
    const page = await ProgramPage.openAt(session, site.url);
    try {
      await controlled(page);
      const cached = await cacheNames(page);
      // The portal also hands out a worker of another version, so the browser installs it and
      // fetches every file through the portal.
      await newBuild(site.copy, { routes });
      const worker = await readFile(join(site.copy, 'sw.js'));
      const portal = (request, response) => {
        const body = new URL(request.url, 'http://x').pathname === '/sw.js' ? worker : Buffer.from('PORTAL LOGIN\n');
        response.writeHead(200, {
          'Content-Type': request.url.endsWith('sw.js') ? 'text/javascript' : 'text/html',
          'Cache-Control': 'no-store',
        });
        response.end(body);
      };
      for (const answer of [portal, (request, response) => {
        // and one that answers the worker too
        response.writeHead(200, { 'Content-Type': 'text/html', 'Cache-Control': 'no-store' });
        response.end('PORTAL LOGIN\n');
      }]) {
        await site.start(answer);
        for (let i = 0; i < 2; ++i) {
          await reload(page);
          await page.page.waitForTimeout(1000);
          assertSameScreen(await page.screen(), desktop.screens.about, 'online behind the portal');
        }
      }
      assert.deepEqual(await cacheNames(page), cached, 'the good copy is kept');
      await site.stop();
      for (let i = 0; i < 2; ++i) {
        await reload(page);
        assertSameScreen(await page.screen(), desktop.screens.about, 'offline after the portal');
        assert.equal((await page.state()).failure, null);
        assert.equal(await page.page.evaluate(() => document.body.textContent.includes('PORTAL')), false);
      }
    } finally {
      await page.close();
      await site.remove();
    }
  });
});

describe('loading on a slow network', () => {
  it('says from the first paint that it loads and how much has come, until the program writes', async () => {
    const context = await session.browser.newContext();
    const page = await context.newPage();
    try {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      // A school's slow Wi-Fi: 1.6 Mbit/s, 150 ms there and back.
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 200000,
      });
      await page.goto(`${session.origin}/?seed=${SEED}`, { waitUntil: 'commit' });
      const seen = [];
      for (;;) {
        const sample = await page.evaluate(() => {
          const text = (id) => {
            const el = document.getElementById(id);
            return el && el.getClientRects().length ? el.innerText.trim() : '';
          };
          return {
            loading: text('loading'),
            console: text('console'),
            graphics: document.body.classList.contains('graphics'),
            drawn: !!(window.VellumarHost && VellumarHost.state.firstFrameMs !== null),
          };
        }).catch(() => null);
        if (sample) seen.push(sample);
        if (sample?.drawn) break;
        assert.ok(seen.length < 400, 'the program starts');
        await new Promise((done) => setTimeout(done, 25));
      }
      assert.match(seen[0].loading, /^Загрузка программы/, 'the first words on the page');
      const shares = seen.map((s) => /(\d+) %/.exec(s.loading)).filter(Boolean).map((m) => Number(m[1]));
      assert.ok(shares.some((v) => v > 0 && v < 100), `a share while it loads: ${shares.join(' ')}`);
      assert.deepEqual(shares, [...shares].sort((a, b) => a - b), 'the share only grows');
      for (const s of seen) {
        assert.ok(s.loading || s.console || s.graphics, `never black and silent: ${JSON.stringify(s)}`);
      }
      assert.ok(seen.some((s) => !s.loading && s.console), 'the loading line gives way to the program\'s');
      await cdp.detach();
    } finally {
      await context.close();
    }
  });
});

describe('every screen size', () => {
  const VIEWPORTS = [
    // [width, height, device scale, touch, how the picture is scaled]
    [1920, 969, 1, false, 'fit'],
    [1366, 657, 1, false, 'fit'],
    [800, 600, 1, false, 'fit'],
    [500, 800, 1, false, 'fit'],
    [390, 844, 3, true, 'fit'],
    [844, 390, 3, true, 'fit'],
    // Twice the screen would leave half of it unused.
    [2560, 1300, 1, false, 'fit'],
    [1000, 850, 2, false, 'whole'],
    // A projector: twice the screen uses most of it.
    [1920, 1080, 1, false, 'whole'],
    // A tablet.
    [1024, 768, 2, true, 'fit'],
    [820, 1180, 2, true, 'fit'],
  ];
  let desktop;
  before(async () => {
    desktop = await runDesktop(binary, { seed: SEED, keys: ANALYSED });
  });

  for (const [width, height, ratio, touch, mode] of VIEWPORTS) {
    it(`${width}x${height} at ${ratio}x${touch ? ', touch' : ''}: the whole picture, as large as fits, sharp`, async () => {
      const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, {
        viewport: { width, height }, deviceScaleFactor: ratio, hasTouch: touch, isMobile: touch,
      });
      try {
        await typeScript(page, ANALYSED_KEYS);
        const box = await layout(page);
        assert.equal(box.scale.mode, mode);
        const { share } = assertFits(box, `${width}x${height}`);
        if (touch && ratio === 2) assert.ok(share >= 0.9, `a tablet gets ${(share * 100).toFixed(1)}%`);
        await compareShown(page, desktop.screens.final, `${width}x${height}`);
      } finally {
        await page.close();
      }
    });
  }

  it('follows resizing and rotation', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, {
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
    });
    try {
      await typeScript(page, ANALYSED_KEYS);
      const sizes = [];
      for (const [width, height] of [[844, 390], [1366, 657], [390, 844]]) {
        await page.page.setViewportSize({ width, height });
        await page.page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h &&
          document.getElementById('screen').getBoundingClientRect().right <= w, [width, height]);
        await page.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        sizes.push(assertFits(await layout(page), `resized to ${width}x${height}`).w);
        await compareShown(page, desktop.screens.final, `resized to ${width}x${height}`);
      }
      assert.ok(sizes[1] > sizes[0], 'a larger window, a larger picture');
    } finally {
      await page.close();
    }
  });

  it('goes full screen with its button and back', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, { viewport: { width: 800, height: 600 } });
    try {
      await page.press('Enter');
      await page.page.click('#full-screen');
      await page.page.waitForFunction(() => document.fullscreenElement !== null);
      assertFits(await layout(page), 'full screen');
      await page.page.click('#full-screen');
      await page.page.waitForFunction(() => document.fullscreenElement === null);
      assertFits(await layout(page), 'back from full screen');
      // The program still has the keys.
      await page.press('F2');
      assert.equal((await page.state()).blocked, true);
    } finally {
      await page.close();
    }
  });
});

describe('touch and no F-keys', () => {
  const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

  async function tap(page, label) {
    await page.page.locator('#keys button', { hasText: new RegExp(`^${label}$`) }).tap();
    await page.idle();
  }

  // Characters as a phone's keyboard sends them: text into the focused control, no key events.
  async function typeOnPhone(page, text) {
    await page.page.locator('#text-keys').tap();
    for (const ch of text) {
      await page.page.keyboard.insertText(ch);
      await page.idle();
    }
  }

  it('the on-screen keys and the text control give the desktop\'s screens', async () => {
    const desktop = await runDesktop(binary, { seed: SEED, keys: `${ANALYSED} shot:analysed.png Esc F2 "ёжик" shot:cyrillic.png` });
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, PHONE);
    try {
      assert.ok(await page.page.locator('#keys').isVisible(), 'the keys are shown on a touch device');
      await tap(page, 'Enter');
      await tap(page, 'F2');
      await typeOnPhone(page, FUNCTION_TEXT);
      await tap(page, 'Enter');
      await tap(page, 'F4');
      assertSameScreen(await page.screen(), desktop.screens.analysed, 'analysed by touch');
      await tap(page, 'Esc');
      await tap(page, 'F2');
      await typeOnPhone(page, 'ёжик');
      assertSameScreen(await page.screen(), desktop.screens.cyrillic, 'Cyrillic from the text control');
      assert.equal(await page.page.inputValue('#text-keys'), '', 'the control keeps nothing');
      // A tap on the picture takes the focus out of the control.
      await page.page.locator('#screen').tap();
      assert.equal(await page.page.evaluate(() => document.activeElement.id), 'screen');
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  it('the keys can be hidden on a phone and shown on a desktop', async () => {
    for (const [options, shownAtFirst] of [[PHONE, true], [{ viewport: { width: 1366, height: 657 } }, false]]) {
      const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, options);
      try {
        const keys = page.page.locator('#keys');
        assert.equal(await keys.isVisible(), shownAtFirst);
        await page.page.locator('#toggle-keys').click();
        assert.equal(await keys.isVisible(), !shownAtFirst);
        await page.page.waitForTimeout(50);
        assertFits(await layout(page), 'after the toggle');
        await page.page.reload();
        await page.idle();
        assert.equal(await keys.isVisible(), !shownAtFirst, 'the choice is kept');
      } finally {
        await page.close();
      }
    }
  });
});

describe('the browser\'s own keys', () => {
  // Whether the page stopped the browser's action of a key event (the event's default).
  function prevented(page, keys) {
    return page.page.evaluate((list) => list.map(([code, key, mods]) => {
      const e = new KeyboardEvent('keydown', {
        code, key, bubbles: true, cancelable: true,
        ctrlKey: mods.includes('c'), shiftKey: mods.includes('s'), altKey: mods.includes('a'),
      });
      return !document.body.dispatchEvent(e);
    }), keys);
  }

  it('reach the browser; the program\'s keys do not, until it has ended', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`);
    try {
      await page.press('Enter');
      const browsers = [
        ['F11', 'F11', ''], ['F12', 'F12', ''], ['KeyL', 'l', 'c'], ['KeyI', 'I', 'cs'], ['KeyD', 'd', 'a'],
        ['KeyF', 'f', 'c'], ['KeyP', 'p', 'c'], ['Minus', '-', 'c'], ['ArrowLeft', 'ArrowLeft', 'a'],
      ];
      assert.deepEqual(await prevented(page, browsers), browsers.map(() => false), 'browser keys while running');
      await page.idle();
      assert.deepEqual(await prevented(page, [['F1', 'F1', '']]), [true], 'F1 while running');
      await page.idle();
      await page.press('Escape');
      assert.deepEqual(await prevented(page, [['F10', 'F10', '']]), [true], 'F10 while running');
      await page.ended();
      const afterEnd = [['F5', 'F5', ''], ['KeyR', 'r', 'c'], ['F1', 'F1', ''], ['Enter', 'Enter', ''], ['KeyA', 'a', '']];
      assert.deepEqual(await prevented(page, afterEnd), afterEnd.map(() => false), 'after the end');
    } finally {
      await page.close();
    }
  });
});

describe('the page\'s buttons and the program\'s keys', () => {
  it('a clicked button leaves Enter to the program; one reached with Tab takes it', async () => {
    const desktop = await runDesktop(binary, { seed: SEED, keys: 'Enter shot:main.png' });
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, { viewport: { width: 1366, height: 657 } });
    try {
      const keysShown = () => page.page.locator('#keys').isVisible();
      await page.page.click('#toggle-keys');
      assert.equal(await keysShown(), true);
      await page.press('Enter');
      assert.equal(await keysShown(), true, 'Enter did not press the button again');
      assertSameScreen(await page.screen(), desktop.screens.main, 'Enter closed the about box');
      await page.page.focus('#toggle-keys');
      await page.page.keyboard.press('Enter');
      assert.equal(await keysShown(), false, 'Enter on the button reached with the keyboard');
      await page.page.keyboard.press('Space');
      assert.equal(await keysShown(), true, 'and Space');
      assert.deepEqual((await page.state()).keys, []);
      assertSameScreen(await page.screen(), desktop.screens.main, 'the program saw neither');
      assert.equal((await page.state()).blocked, true);
    } finally {
      await page.close();
    }
  });
});

describe('links with keys', () => {
  const linkTo = (script, seed = SEED) => `${session.origin}/?seed=${seed}#keys=${encodeURIComponent(script)}`;
  const played = (page) => page.page.waitForFunction(() => !VellumarHost.state.link.playing &&
    VellumarHost.state.blocked && VellumarHost.state.keys.length === 0, null, { timeout: 30000, polling: 10 });

  for (const [title, script] of [
    ['a function plotted and analysed', ANALYSED],
    ['the demo stopped after a while, a group, a Cyrillic name typed', 'Enter F5 wait:800 Space F2 [Esc Esc] "ёж" Enter'],
  ]) {
    it(`play as the headless program does: ${title}`, async () => {
      const desktop = await runDesktop(binary, { seed: SEED, keys: script });
      const page = await ProgramPage.openAt(session, linkTo(script));
      try {
        await played(page);
        assertSameScreen(await page.screen(), desktop.screens.final, script);
        assert.equal((await page.state()).link.error, null);
        // The keys are the user's now.
        await page.page.keyboard.press('F10');
        await page.ended();
      } finally {
        await page.close();
      }
    });
  }

  it('type at a person\'s pace and stop at the user\'s first key', async () => {
    const page = await ProgramPage.openAt(session, linkTo(`Enter F2 "${'1'.repeat(30)}"`));
    try {
      await page.page.waitForFunction(() => VellumarHost.state.link.played >= 3, null, { timeout: 20000 });
      const start = await page.page.evaluate(() => [performance.now(), VellumarHost.state.link.played]);
      await page.page.waitForTimeout(600);
      const later = await page.page.evaluate(() => [performance.now(), VellumarHost.state.link.played]);
      const perKey = (later[0] - start[0]) / Math.max(1, later[1] - start[1]);
      assert.ok(perKey >= 100, `${perKey.toFixed(0)} ms a key is a person's pace`);
      await page.page.keyboard.press('Escape');
      await page.idle();
      const state = await page.state();
      assert.equal(state.link.playing, false);
      assert.ok(state.link.played < 32, 'the rest of the link is dropped');
    } finally {
      await page.close();
    }
  });

  // The desktop program's own Russian line for a bad script: the page gives the same reason.
  async function russianRefusal(script) {
    try {
      await promisify(execFile)(binary, ['--headless', '--keys', script], {
        encoding: 'utf8', timeout: 60000, env: { ...process.env, LANGUAGE: 'ru', LC_ALL: '', LANG: '' },
      });
    } catch (e) {
      if (e.code === 2) return e.stderr.trim();
      throw e;
    }
    throw new Error(`the desktop program took the bad script ${script}`);
  }
  // Latin words outside the quoted token would be English in a Russian sentence (the link's
  // #keys= and names such as UTF-8 or BIOS, in capitals, are names in Russian too).
  const latinWords = (text) => text.replace(/"[^"]*"?|#keys=/g, '').match(/[A-Za-z]*[a-z][A-Za-z]*/g)
    ?.filter((word) => word.length > 1) ?? [];

  for (const [title, hash, script] of [
    ['an unknown key name', `#keys=${encodeURIComponent('Enter Fo F2')}`, 'Enter Fo F2'],
    ['an unclosed text', `#keys=${encodeURIComponent('Enter "2sin(x')}`, 'Enter "2sin(x'],
    ['a bad escape', `#keys=${encodeURIComponent('"a\\q"')}`, '"a\\q"'],
    ['a key name in Cyrillic', `#keys=${encodeURIComponent('Enter Ёж')}`, 'Enter Ёж'],
    ['a broken %-code', '#keys=Enter%E0%A4%A', null],
  ]) {
    it(`with ${title} say why in Russian and start the program as usual`, async () => {
      const desktop = await runDesktop(binary, { seed: SEED, keys: 'shot:about.png Enter' });
      const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}${hash}`);
      try {
        const notice = page.page.locator('#notice');
        assert.ok(await notice.isVisible());
        const text = await notice.textContent();
        const [, reason] = text.match(/^Клавиши из ссылки не набраны: (.+)\. Программа запущена как обычно\.$/) ?? [];
        assert.ok(reason, text);
        assert.deepEqual(latinWords(reason), [], `the whole sentence is Russian: ${text}`);
        assert.match(reason, /[а-яё]{3,}/);
        if (script === null) {
          assert.ok(reason.includes('испорчены %-коды'), text);
        } else {
          const line = await russianRefusal(script);
          assert.ok(line.endsWith(` ${reason}`), `the page says "${reason}", the desktop "${line}"`);
        }
        assertSameScreen(await page.screen(), desktop.screens.about, 'started as usual');
        await page.press('Enter');
        assertSameScreen(await page.screen(), desktop.screens.final, 'the main screen');
      } finally {
        await page.close();
      }
    });
  }

  it('wait as long as they say, also past what one browser timer holds', async () => {
    const desktop = await runDesktop(binary, { seed: SEED, keys: 'Enter' });
    for (const wait of ['4294967296', '1000000000000000', '18446744073709551615', '2147483648']) {
      const page = await ProgramPage.openAt(session, linkTo(`Enter wait:${wait} F5`));
      try {
        await page.page.waitForFunction(() => VellumarHost.state.link.played >= 1, null, { timeout: 20000 });
        await page.page.waitForTimeout(1500);
        const state = await page.state();
        assert.equal(state.link.playing, true, `wait:${wait} is still waiting`);
        assert.equal(state.link.played, 1, `wait:${wait}: F5 not typed`);
        assertSameScreen(await page.screen(), desktop.screens.final, `wait:${wait}: the main screen, no demo`);
      } finally {
        await page.close();
      }
    }
  });

  it('notices come and go without changing the picture\'s size', async () => {
    const page = await ProgramPage.openAt(session, linkTo('Enter'), { viewport: { width: 1366, height: 768 } });
    try {
      const canvas = () => page.page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
      const noticeText = () => page.page.textContent('#notice');
      await played(page);
      assert.match(await noticeText(), /набраны/);
      const withNotice = await canvas();
      await page.page.waitForFunction(() => document.getElementById('notice').textContent === '', null, { timeout: 10000 });
      assert.deepEqual(await canvas(), withNotice);
      await page.page.click('#copy-link');
      await page.page.waitForFunction(() => document.getElementById('notice').textContent !== '', null, { timeout: 5000 });
      assert.deepEqual(await canvas(), withNotice);
    } finally {
      await page.close();
    }
  });

  it('"copy link" gives the seed the page drew, and its link replays the same colours and demo', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/`);
    await page.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.origin });
    let copy = null;
    try {
      await typeScript(page, ['Enter', 'F2', '"sin(x)"', 'Enter']);
      await page.page.keyboard.press('F5');
      await page.page.waitForTimeout(1500);
      await page.press('Space');
      await page.page.click('#copy-link');
      const link = await page.page.evaluate(() => VellumarHost.state.copiedLink);
      const seed = (await page.state()).seed;
      assert.equal(new URL(link).searchParams.get('seed'), String(seed));
      const desktop = await runDesktop(binary, { seed, keys: decodeURIComponent(link.split('#keys=')[1]) });
      assertSameScreen(await page.screen(), desktop.screens.final, 'the page and the desktop with the drawn seed');
      copy = await ProgramPage.openAt(session, link);
      await played(copy);
      assertSameScreen(await copy.screen(), desktop.screens.final, 'the copied link');
      assert.equal((await copy.state()).seed, seed);
    } finally {
      await page.close();
      await copy?.close();
    }
  });

  it('"copy link" on a page from a folder says the link works only on this computer', async () => {
    const url = `${pathToFileURL(join(siteDir, 'index.html')).href}?seed=${SEED}`;
    const page = await ProgramPage.openAt(session, url);
    try {
      await page.press('Enter');
      await page.page.click('#copy-link');
      await page.page.waitForFunction(() => document.getElementById('notice').textContent !== '', null, { timeout: 5000 });
      assert.match(await page.page.textContent('#notice'), /только на нём/);
      const link = await page.page.evaluate(() => VellumarHost.state.copiedLink);
      assert.match(link, /^file:.*index\.html\?seed=7#keys=Enter$/);
    } finally {
      await page.close();
    }
  });

  it('"copy link" gives a link that shows what the user typed', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`);
    await page.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.origin });
    let copy = null;
    try {
      await typeScript(page, [...ANALYSED_KEYS, 'Escape', 'F2', '"-3cos(0.5x-2)"', 'Enter']);
      await page.page.keyboard.press('F5');
      await page.page.waitForTimeout(700);
      await page.press('Space');
      await page.press('F1');
      const typed = await page.screen();
      await page.page.keyboard.press('F10');
      await page.ended();
      await page.page.click('#copy-link');
      const link = await page.page.evaluate(() => VellumarHost.state.copiedLink);
      assert.equal(await page.page.evaluate(() => navigator.clipboard.readText()), link);
      assert.equal(new URL(link).searchParams.get('seed'), String(SEED));
      const script = decodeURIComponent(link.split('#keys=')[1]);
      assert.match(script, /^Enter F2 "2sin\(3x\+1\)" Enter F4 Esc F2 "-3cos\(0\.5x-2\)" Enter F5 wait:\d+ Space F1$/);
      copy = await ProgramPage.openAt(session, link);
      await played(copy);
      assertSameScreen(await copy.screen(), typed, 'the copied link');
    } finally {
      await page.close();
      await copy?.close();
    }
  });
});

describe('the page\'s texts', () => {
  // Every visible text on the page (own text, a control's value or placeholder) with the
  // contrast of its colour against the background it stands on, from computed styles.
  function contrasts(page) {
    return page.page.evaluate(() => {
      const parse = (css) => (css.match(/[\d.]+/g) || []).map(Number);
      const luminance = ([r, g, b]) => [r, g, b].map((v) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
      const background = (el) => {
        for (let at = el; at; at = at.parentElement) {
          const c = parse(getComputedStyle(at).backgroundColor);
          if (c.length === 3 || c[3] > 0) return c.slice(0, 3);
        }
        return [255, 255, 255];  // the browser's own page colour
      };
      const ratio = (fg, bg) => {
        const [a, b] = [luminance(fg), luminance(bg)].sort((x, y) => y - x);
        return (a + 0.05) / (b + 0.05);
      };
      const found = [];
      for (const el of document.querySelectorAll('body *')) {
        if (!el.getClientRects().length || getComputedStyle(el).visibility !== 'visible') continue;
        const own = [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent.trim()).join('');
        if (own) found.push([own.slice(0, 30), ratio(parse(getComputedStyle(el).color), background(el))]);
        if (el.tagName === 'INPUT') {
          if (el.value) found.push([`value of ${el.id}`, ratio(parse(getComputedStyle(el).color), background(el))]);
          if (el.placeholder) found.push([`placeholder of ${el.id}`, ratio(parse(getComputedStyle(el, '::placeholder').color), background(el))]);
        }
      }
      return found;
    });
  }

  it('stand out from their background by at least 4.5:1 in every state of the page', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}#keys=${encodeURIComponent('Fo')}`,
      { viewport: { width: 1366, height: 900 } });
    try {
      const seen = new Set();
      const check = async (state) => {
        const list = await contrasts(page);
        const low = list.filter(([, r]) => r < 4.5).map(([t, r]) => `"${t}" ${r.toFixed(2)}:1`);
        assert.deepEqual(low, [], state);
        list.forEach(([t]) => seen.add(t));
      };
      await check('a bad link shown');
      await page.page.locator('#toggle-keys').click();
      await check('with the keys shown and the toggle pressed');
      await page.press('Enter');
      await page.page.click('#copy-link');
      await check('with a notice and the link field');
      await page.page.keyboard.press('F10');
      await page.ended();
      await check('after the end, with the console');
      for (const text of ['F1 справка', 'Клавиши', 'Копировать ссылку', 'Until next time...', 'Программа завершена', 'placeholder of text-keys']) {
        assert.ok([...seen].some((t) => t.startsWith(text)), `"${text}" was measured`);
      }
    } finally {
      await page.close();
    }
  });
});
