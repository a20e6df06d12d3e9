// Time from navigation to the first frame of the main screen in headless Chromium, over several loads.
// Usage: node bench/web_startup.mjs [SITE_DIR] [RUNS] [http|file]   (default build-web/site, 15
// runs, served over http; "file" opens index.html from the folder instead)
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, '..');
// playwright-core is installed for the browser test; take it from there.
const require = createRequire(join(source, 'tests/web/package.json'));
const { chromium } = require('playwright-core');
const { findChromium } = await import(join(source, 'tests/web/browser_session.mjs'));
const { serveFolder } = await import(join(source, 'hosts/web/serve.mjs'));

const site = resolve(process.argv[2] || join(source, 'build-web/site'));
const runs = Number(process.argv[3] || 15);
const fromFolder = process.argv[4] === 'file';

const server = await serveFolder(site, 0);
const address = fromFolder ? `${pathToFileURL(join(site, 'index.html')).href}?seed=1`
  : `http://127.0.0.1:${server.address().port}/?seed=1`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

const samples = [];
try {
  for (let i = 0; i < runs; ++i) {
    // A new context each time: nothing cached from the load before.
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(address);
    await page.waitForFunction(() => window.VellumarHost && VellumarHost.state.firstFrameMs !== null,
      null, { timeout: 20000 });
    samples.push(await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const line = (text) => VellumarHost.state.consoleTimes?.[text] ?? null;
      return {
        frame: VellumarHost.state.firstFrameMs - nav.startTime,
        loading: line('Loading Engine... Please wait...'),
        domContentLoaded: nav.domContentLoadedEventEnd - nav.startTime,
      };
    }));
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
const show = (name, values) => {
  const v = values.filter((x) => x !== null);
  if (!v.length) return;
  console.log(`${name.padEnd(34)} median ${median(v).toFixed(0).padStart(4)} ms  ` +
    `min ${Math.min(...v).toFixed(0).padStart(4)}  max ${Math.max(...v).toFixed(0).padStart(4)}`);
};
console.log(`${runs} loads of ${site}${fromFolder ? ' from the folder (file:)' : ' over http'}`);
show('page parsed (DOMContentLoaded)', samples.map((s) => s.domContentLoaded));
show('first console line written', samples.map((s) => s.loading));
show('first frame of the main screen', samples.map((s) => s.frame));
