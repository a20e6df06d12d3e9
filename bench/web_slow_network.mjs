// The page on a slow network with a slow processor (CDP throttling in headless Chromium): first and repeat visits.
// Usage: NODE_PATH=build/web-test-node/node_modules node bench/web_slow_network.mjs [SITE_DIR] [RUNS]
//        [KBIT_PER_S] [RTT_MS] [CPU_SLOWDOWN]
// (defaults: build-web/site, 5 runs, 1600 kbit/s, 150 ms, 4 times slower). Served by
// hosts/web/serve.mjs with its compressed copies; the bytes are counted on the server's sockets,
// so they include everything of a visit: the page, the module, the worker and what it caches.
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, '..');
const require = createRequire(join(source, 'tests/web/package.json'));
const { chromium } = require('playwright-core');
const { findChromium } = await import(join(source, 'tests/web/browser_session.mjs'));
const { serveFolder } = await import(join(source, 'hosts/web/serve.mjs'));

const site = resolve(process.argv[2] || join(source, 'build-web/site'));
const runs = Number(process.argv[3] || 5);
const kbits = Number(process.argv[4] || 1600);
const rttMs = Number(process.argv[5] || 150);
const cpu = Number(process.argv[6] || 4);

const server = await serveFolder(site, 0);
let bytesBefore = 0;
const sockets = new Set();
server.on('connection', (socket) => {
  sockets.add(socket);
  socket.on('close', () => {
    bytesBefore += socket.bytesWritten;
    sockets.delete(socket);
  });
});
const bytesSent = () => bytesBefore + [...sockets].reduce((sum, s) => sum + s.bytesWritten, 0);
const address = `http://127.0.0.1:${server.address().port}/?seed=1`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

async function throttle(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: rttMs, downloadThroughput: kbits * 1000 / 8, uploadThroughput: kbits * 1000 / 8,
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  return cdp;
}

// One visit: navigation to the first frame of the main screen, and the first words on the page.
async function visit(page) {
  await page.goto(address, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.VellumarHost && VellumarHost.state.firstFrameMs !== null,
    null, { timeout: 60000, polling: 50 });
  return page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    return {
      frame: VellumarHost.state.firstFrameMs - nav.startTime,
      text: paint ? paint.startTime - nav.startTime : null,
      fromWorker: navigator.serviceWorker.controller !== null,
    };
  });
}

const first = [], repeat = [], bytes = [];
try {
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await throttle(page);
    const before = bytesSent();
    first.push(await visit(page));
    // The worker installs at the first key wait: wait until it controls the page.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
    await page.waitForTimeout(500);
    bytes.push(bytesSent() - before);
    await page.close();
    // The user comes back later: a new tab of the same browser profile.
    const again = await context.newPage();
    await throttle(again);
    repeat.push(await visit(again));
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const show = (name, values, unit = 'ms') => {
  const v = values.filter((x) => x !== null);
  if (!v.length) return;
  console.log(`${name.padEnd(40)} median ${median(v).toFixed(0).padStart(6)} ${unit}  ` +
    `min ${Math.min(...v).toFixed(0).padStart(6)}  max ${Math.max(...v).toFixed(0).padStart(6)}`);
};
console.log(`${runs} first and repeat visits of ${site} at ${kbits} kbit/s, ${rttMs} ms RTT, processor /${cpu}`);
show('first visit: first text on the page', first.map((s) => s.text));
show('first visit: main screen', first.map((s) => s.frame));
show('first visit: bytes sent (page, module, worker)', bytes, 'B ');
show('repeat visit: first text on the page', repeat.map((s) => s.text));
show('repeat visit: main screen', repeat.map((s) => s.frame));
if (repeat.some((s) => !s.fromWorker)) console.log('note: some repeat visits did not start from the worker');
