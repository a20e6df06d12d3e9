// Where a throttled repeat visit's time goes: the page's main thread traced from the navigation to the first frame of the main screen, the time of each kind of work.
// Usage: NODE_PATH=build/web-test-node/node_modules node bench/web_trace.mjs [SITE_DIR] [RUNS]
//        [KBIT_PER_S] [RTT_MS] [CPU_SLOWDOWN]
// (defaults: build-web/site, 3 runs, 1600 kbit/s, 150 ms, 4 times slower). Each kind of work is
// counted by its own time (what it called is counted under that), summed over the main thread;
// the medians over the runs are shown, the largest first.
import { join, resolve } from 'node:path';
import { launchChromium, loadProgram, median, openPage, pollPage, serveSite, source } from './web_page.mjs';

const site = resolve(process.argv[2] || join(source, 'build-web/site'));
const runs = Number(process.argv[3] || 3);
const conditions = {
  kbits: Number(process.argv[4] || 1600),
  rttMs: Number(process.argv[5] || 150),
  cpu: Number(process.argv[6] || 4),
};
const CATEGORIES = ['devtools.timeline', 'v8', 'v8.execute', 'blink', 'loading',
  'disabled-by-default-devtools.timeline', 'disabled-by-default-v8.gc'].join(',');
// Shown when at least this many milliseconds a run.
const SHOWN_MS = 3;

// The trace's events, read until the browser says it has given them all.
async function traced(cdp, action) {
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((done) => cdp.once('Tracing.tracingComplete', done));
  await cdp.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' });
  const result = await action();
  await cdp.send('Tracing.end');
  await complete;
  return { events, result };
}

// Milliseconds of each event name's own time on the renderer's main thread before `untilUs`.
function ownTimes(events, untilUs) {
  const names = events.filter((e) => e.ph === 'M' && e.name === 'thread_name');
  const main = names.find((e) => e.args.name === 'CrRendererMain' &&
    events.some((x) => x.tid === e.tid && x.pid === e.pid && x.name === 'ParseHTML'));
  if (!main) return {};
  const slices = events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === 'X' &&
    e.dur !== undefined && e.ts < untilUs).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const own = {};
  const open = [];
  for (const e of slices) {
    while (open.length && open.at(-1).ts + open.at(-1).dur <= e.ts) open.pop();
    if (open.length) open.at(-1).childUs += e.dur;
    e.childUs = 0;
    open.push(e);
  }
  for (const e of slices) own[e.name] = (own[e.name] || 0) + Math.max(0, e.dur - e.childUs) / 1000;
  // The page's scripts, each call counted whole under its function (the largest first).
  for (const e of slices) {
    if (e.name !== 'FunctionCall' && e.name !== 'EvaluateScript') continue;
    const data = (e.args && e.args.data) || {};
    const url = (data.url || '').split('/').pop();
    const key = `  ${e.name === 'EvaluateScript' ? 'script' : 'call'} ${url} ${data.functionName || ''}`;
    own[key] = (own[key] || 0) + e.dur / 1000;
  }
  own['(the main thread, all tasks)'] = slices.filter((e) => e.name === 'RunTask')
    .reduce((sum, e) => sum + e.dur / 1000, 0);
  return own;
}

const served = await serveSite(site);
const address = `${served.origin}/?seed=1`;
const browser = await launchChromium();
const times = [];
const frames = [];
try {
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();
    const visit = await openPage(context, conditions);
    await loadProgram(visit, address);
    await pollPage(visit.cdp, 'navigator.serviceWorker.controller !== null || null');
    await visit.page.waitForTimeout(500);
    await visit.page.close();
    const again = await openPage(context, conditions);
    const { events, result } = await traced(again.cdp, () => loadProgram(again, address));
    frames.push(result.frame);
    const start = events.find((e) => e.name === 'navigationStart' || e.name === 'TracingStartedInBrowser');
    const until = start ? start.ts + result.frame * 1000 : Infinity;
    times.push(ownTimes(events, until));
    await context.close();
  }
} finally {
  await browser.close();
  await served.close();
}

console.log(`${runs} traced repeat visits of ${site}, main screen median ${median(frames).toFixed(0)} ms`);
const names = [...new Set(times.flatMap((t) => Object.keys(t)))];
const rows = names.map((name) => [name, median(times.map((t) => t[name] || 0))])
  .filter(([, ms]) => ms >= SHOWN_MS).sort((a, b) => b[1] - a[1]);
for (const [name, ms] of rows) console.log(`${name.padEnd(48)} ${ms.toFixed(1).padStart(8)} ms`);
