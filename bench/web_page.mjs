// What the page's benchmarks share: headless Chromium, the served site, throttling, one load of the page timed to its first frame.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const source = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { findChromium } = await import(join(source, 'tests/web/browser_session.mjs'));
const { serveFolder } = await import(join(source, 'hosts/web/serve.mjs'));

// The browser is driven over its own DevTools pipe, with nothing of a test tool in the page: a
// tool such as Playwright makes a script world of its own in every page it loads and hears every
// console line, and both run on the page's thread while it loads (about 40 ms of a throttled
// visit's start), which no user's browser does.
const FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--no-sandbox',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows', '--remote-debugging-pipe'];

class DevToolsPipe {
  constructor(child) {
    this.out = child.stdio[3];
    this.next = 1;
    this.waiting = new Map();
    this.listeners = new Map();  // "sessionId method" -> [handler]
    let pending = '';
    child.stdio[4].on('data', (chunk) => {
      pending += chunk.toString('utf8');
      for (let end = pending.indexOf('\0'); end >= 0; end = pending.indexOf('\0')) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        this.receive(message);
      }
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) call.fail(new Error(`${call.method}: ${message.error.message}`));
      else call.done(message.result);
      return;
    }
    for (const handler of this.listeners.get(`${message.sessionId || ''} ${message.method}`) || []) {
      handler(message.params);
    }
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.out.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((done, fail) => this.waiting.set(id, { method, done, fail }));
  }

  on(sessionId, method, handler) {
    const key = `${sessionId || ''} ${method}`;
    this.listeners.set(key, [...(this.listeners.get(key) || []), handler]);
  }

  off(sessionId, method, handler) {
    const key = `${sessionId || ''} ${method}`;
    this.listeners.set(key, (this.listeners.get(key) || []).filter((h) => h !== handler));
  }
}

// One page's DevTools session: send, on and once, as the benchmarks use them.
function session(pipe, sessionId) {
  return {
    send: (method, params) => pipe.send(method, params, sessionId),
    on: (method, handler) => pipe.on(sessionId, method, handler),
    once: (method, handler) => {
      const once = (params) => {
        pipe.off(sessionId, method, once);
        handler(params);
      };
      pipe.on(sessionId, method, once);
    },
  };
}

export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'vellumar-bench-'));
  const child = spawn(findChromium(), [...FLAGS, `--user-data-dir=${profile}`, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  const pipe = new DevToolsPipe(child);
  const ended = new Promise((done) => child.on('exit', done));
  await pipe.send('Browser.getVersion');
  return {
    // A browser profile of its own (a fresh one: no worker, no cache), in which pages open.
    async newContext() {
      const { browserContextId } = await pipe.send('Target.createBrowserContext');
      return {
        pipe,
        browserContextId,
        close: () => pipe.send('Target.disposeBrowserContext', { browserContextId }),
      };
    },
    async close() {
      await pipe.send('Browser.close').catch(() => {});
      await ended;
      rmSync(profile, { recursive: true, force: true });
    },
  };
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

// A new tab of `context` with its own DevTools session; with `conditions` ({kbits, rttMs, cpu})
// its network and processor are slowed down.
export async function openPage(context, conditions = null) {
  const { pipe, browserContextId } = context;
  const { targetId } = await pipe.send('Target.createTarget', { url: 'about:blank', browserContextId });
  const { sessionId } = await pipe.send('Target.attachToTarget', { targetId, flatten: true });
  const cdp = session(pipe, sessionId);
  if (conditions) {
    const bytesPerSecond = conditions.kbits * 1000 / 8;
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: conditions.rttMs, downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond,
    });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: conditions.cpu });
  }
  const page = {
    close: () => pipe.send('Target.closeTarget', { targetId }),
    waitForTimeout: (ms) => new Promise((done) => setTimeout(done, ms)),
  };
  return { page, cdp };
}

// The user comes back later: a new tab of the same browser profile, the worker stopped as the
// browser stops an idle one (else the tab would find the last visit's worker still running).
const STOPPED_MS = 300;
export async function revisit(context, conditions) {
  const visit = await openPage(context, conditions);
  await visit.cdp.send('ServiceWorker.enable');
  await visit.cdp.send('ServiceWorker.stopAllWorkers');
  await visit.cdp.send('ServiceWorker.disable');
  await new Promise((done) => setTimeout(done, STOPPED_MS));
  return visit;
}

// Each question is a small script on the page's thread (one to two milliseconds throttled): asked
// every 50 ms they took about 10 ms of a throttled load. The figures are the page's own clock
// readings, so asking less often does not round them.
const POLL_MS = 250;
const LOAD_TIMEOUT_MS = 60000;

// Evaluates `expression` in the page until it gives something other than null.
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
