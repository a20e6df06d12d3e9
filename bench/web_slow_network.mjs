// The page on a slow network with a slow processor (CDP throttling in headless Chromium): first and repeat visits.
// Usage: NODE_PATH=build/web-test-node/node_modules node bench/web_slow_network.mjs [SITE_DIR] [RUNS]
//        [KBIT_PER_S] [RTT_MS] [CPU_SLOWDOWN]
// (defaults: build-web/site, 5 runs, 1600 kbit/s, 150 ms, 4 times slower). Served by
// hosts/web/serve.mjs with its compressed copies; the bytes are counted on the server's sockets,
// so they include everything of a visit: the page, the module, the worker and what it caches.
import { join, resolve } from 'node:path';
import { launchChromium, loadProgram, openPage, pollPage, revisit, serveSite, showFigure, source } from './web_page.mjs';

const site = resolve(process.argv[2] || join(source, 'build-web/site'));
const runs = Number(process.argv[3] || 5);
const conditions = {
  kbits: Number(process.argv[4] || 1600),
  rttMs: Number(process.argv[5] || 150),
  cpu: Number(process.argv[6] || 4),
};

const served = await serveSite(site);
// A link with its seed (as "copy link" gives it), and the page's plain address (a bookmark, the
// installed app): a worker's routes may answer the two differently.
const address = `${served.origin}/?seed=1`;
const plainAddress = `${served.origin}/`;
const browser = await launchChromium();

// After the worker has taken the page over, it is given this long to finish what it does then.
const SETTLE_MS = 500;
const first = [], repeat = [], plain = [], bytes = [];
try {
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();
    const visit = await openPage(context, conditions);
    const before = served.bytesSent();
    first.push(await loadProgram(visit, address));
    // The worker installs at the first key wait: wait until it controls the page.
    await pollPage(visit.cdp, 'navigator.serviceWorker.controller !== null || null');
    await visit.page.waitForTimeout(SETTLE_MS);
    bytes.push(served.bytesSent() - before);
    await visit.page.close();
    const again = await revisit(context, conditions);
    repeat.push(await loadProgram(again, address));
    await again.page.close();
    plain.push(await loadProgram(await revisit(context, conditions), plainAddress));
    await context.close();
  }
} finally {
  await browser.close();
  await served.close();
}

console.log(`${runs} first and repeat visits of ${site} at ${conditions.kbits} kbit/s, ` +
  `${conditions.rttMs} ms RTT, processor /${conditions.cpu}`);
showFigure('first visit: first text on the page', first.map((s) => s.text));
showFigure('first visit: main screen', first.map((s) => s.frame));
showFigure('first visit: bytes sent (page, module, worker)', bytes, 'B');
showFigure('repeat visit: first text on the page', repeat.map((s) => s.text));
showFigure('repeat visit: first console line', repeat.map((s) => s.loading));
showFigure('repeat visit: main screen', repeat.map((s) => s.frame));
showFigure('repeat visit, plain address: first console line', plain.map((s) => s.loading));
showFigure('repeat visit, plain address: main screen', plain.map((s) => s.frame));
if ([...repeat, ...plain].some((s) => !s.fromWorker)) console.log('note: some repeat visits did not start from the worker');
