// Time from navigation to the first frame of the main screen in headless Chromium, over several loads.
// Usage: NODE_PATH=build/web-test-node/node_modules node bench/web_startup.mjs [SITE_DIR] [RUNS] [http|file]
// (default build-web/site, 15 runs, served over http; "file" opens index.html from the folder instead)
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, loadProgram, openPage, serveSite, showFigure, source } from './web_page.mjs';

const site = resolve(process.argv[2] || join(source, 'build-web/site'));
const runs = Number(process.argv[3] || 15);
const fromFolder = process.argv[4] === 'file';

const served = await serveSite(site);
const address = fromFolder ? `${pathToFileURL(join(site, 'index.html')).href}?seed=1` : `${served.origin}/?seed=1`;
const browser = await launchChromium();

const samples = [];
try {
  for (let i = 0; i < runs; ++i) {
    // A new context each time: nothing cached from the load before.
    const context = await browser.newContext();
    samples.push(await loadProgram(await openPage(context), address));
    await context.close();
  }
} finally {
  await browser.close();
  await served.close();
}

console.log(`${runs} loads of ${site}${fromFolder ? ' from the folder (file:)' : ' over http'}`);
showFigure('page parsed (DOMContentLoaded)', samples.map((s) => s.domContentLoaded));
showFigure('first console line written', samples.map((s) => s.loading));
showFigure('first frame of the main screen', samples.map((s) => s.frame));
