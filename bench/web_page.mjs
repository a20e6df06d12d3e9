// What the page's benchmarks share: headless Chromium, the served site, throttling, one load of the page timed to its first frame.
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const source = resolve(dirname(fileURLToPath(import.meta.url)), '..');
// playwright-core is installed for the browser test; take it from there.
const require = createRequire(join(source, 'tests/web/package.json'));
const { chromium } = require('playwright-core');
const { findChromium } = await import(join(source, 'tests/web/browser_session.mjs'));
const { serveFolder } = await import(join(source, 'hosts/web/serve.mjs'));

export function launchChromium() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// The site on a loopback port, with the bytes written on its sockets counted.
export async function serveSite(site) {
  const server = await serveFolder(site, 0);
  let closedBytes = 0;
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => {
      closedBytes += socket.bytesWritten;
      sockets.delete(socket);
    });
  });
  return {
    server,
    origin: `http://127.0.0.1:${server.address().port}`,
    bytesSent: () => closedBytes + [...sockets].reduce((sum, s) => sum + s.bytesWritten, 0),
    close: () => new Promise((done) => server.close(done)),
  };
}

// A page with its own DevTools session; with `conditions` ({kbits, rttMs, cpu}) its network and
// processor are slowed down.
export async function openPage(context, conditions = null) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (conditions) {
    const bytesPerSecond = conditions.kbits * 1000 / 8;
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: conditions.rttMs, downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond,
    });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: conditions.cpu });
  }
  return { page, cdp };
}

const POLL_MS = 50;
const LOAD_TIMEOUT_MS = 60000;

// Evaluates `expression` in the page until it gives something other than null. Asked through
// the DevTools protocol alone: a Playwright wait would first put its own large script into the
// page, and compiling it on the page's thread while the page loads is counted as the page's time
// (about 100 ms with the processor four times slower).
export async function pollPage(cdp, expression, timeoutMs = LOAD_TIMEOUT_MS) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const { result } = await cdp.send('Runtime.evaluate', { expression, returnByValue: true });
    if (result.value !== null && result.value !== undefined) return result.value;
    if (Date.now() > until) throw new Error(`the page did not give ${expression} in ${timeoutMs} ms`);
    await new Promise((done) => setTimeout(done, POLL_MS));
  }
}

// One load of `address`: milliseconds from the navigation's start to the first frame of the main
// screen, to the first paint with text, to the parsed page and to the first console line, and
// whether the worker answered.
export async function loadProgram({ cdp }, address) {
  await cdp.send('Page.navigate', { url: address });
  return pollPage(cdp, `(() => {
    if (!window.VellumarHost || VellumarHost.state.firstFrameMs === null) return null;
    const nav = performance.getEntriesByType('navigation')[0];
    const start = nav ? nav.startTime : 0;
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    const line = VellumarHost.state.consoleTimes['Loading Engine... Please wait...'];
    return {
      frame: VellumarHost.state.firstFrameMs - start,
      text: paint ? paint.startTime - start : null,
      domContentLoaded: nav ? nav.domContentLoadedEventEnd - start : null,
      loading: line === undefined ? null : line - start,
      fromWorker: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
    };
  })()`);
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// One line of a benchmark's table: the median, the least and the most of `values`.
export function showFigure(name, values, unit = 'ms') {
  const v = values.filter((x) => x !== null && x !== undefined);
  if (!v.length) return;
  const number = (x) => x.toFixed(0).padStart(6);
  console.log(`${name.padEnd(48)} median ${number(median(v))} ${unit.padEnd(2)}  ` +
    `min ${number(Math.min(...v))}  max ${number(Math.max(...v))}`);
}
