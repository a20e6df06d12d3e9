// Two builds of the site in turns on a slow network with a slow processor: first and repeat visits, one build after the other, so that both meet the same moments of a busy machine.
// Usage: NODE_PATH=build/web-test-node/node_modules node bench/web_turns.mjs SITE_A SITE_B [ROUNDS]
//        [KBIT_PER_S] [RTT_MS] [CPU_SLOWDOWN]
// (defaults: 8 rounds, 1600 kbit/s, 150 ms, 4 times slower). Each round visits A then B, or B then
// A in every other round; each visit is a first visit, a repeat visit of the same address and a
// repeat visit of the plain address, as bench/web_slow_network.mjs makes them.
import { resolve } from 'node:path';
import { launchChromium, loadProgram, openPage, pollPage, revisit, serveSite, showFigure } from './web_page.mjs';

const sites = [resolve(process.argv[2]), resolve(process.argv[3])];
if (!process.argv[3]) throw new Error('two site folders are needed');
const rounds = Number(process.argv[4] || 8);
const conditions = {
  kbits: Number(process.argv[5] || 1600),
  rttMs: Number(process.argv[6] || 150),
  cpu: Number(process.argv[7] || 4),
};
const SETTLE_MS = 500;

const served = await Promise.all(sites.map(serveSite));
const browser = await launchChromium();
const figures = sites.map(() => ({ first: [], repeat: [], plain: [] }));

async function visits(which) {
  const origin = served[which].origin;
  const context = await browser.newContext();
  const visit = await openPage(context, conditions);
  figures[which].first.push((await loadProgram(visit, `${origin}/?seed=1`)).frame);
  await pollPage(visit.cdp, 'navigator.serviceWorker.controller !== null || null');
  await visit.page.waitForTimeout(SETTLE_MS);
  await visit.page.close();
  figures[which].repeat.push((await loadProgram(await revisit(context, conditions), `${origin}/?seed=1`)).frame);
  figures[which].plain.push((await loadProgram(await revisit(context, conditions), `${origin}/`)).frame);
  await context.close();
}

try {
  for (let round = 0; round < rounds; ++round) {
    for (const which of round % 2 ? [1, 0] : [0, 1]) await visits(which);
  }
} finally {
  await browser.close();
  await Promise.all(served.map((s) => s.close()));
}

console.log(`${rounds} rounds in turns at ${conditions.kbits} kbit/s, ${conditions.rttMs} ms RTT, ` +
  `processor /${conditions.cpu}`);
sites.forEach((site, which) => {
  const name = which ? 'B' : 'A';
  console.log(`${name}: ${site}`);
  showFigure(`${name} first visit: main screen`, figures[which].first);
  showFigure(`${name} repeat visit: main screen`, figures[which].repeat);
  showFigure(`${name} repeat visit, plain address: main screen`, figures[which].plain);
});
// The pairs: how often B was the faster of the two in the same round.
const faster = (kind) => figures[1][kind].filter((b, i) => b < figures[0][kind][i]).length;
console.log(`B faster in the same round: first visit ${faster('first')}/${rounds}, repeat ` +
  `${faster('repeat')}/${rounds}, plain address ${faster('plain')}/${rounds}`);
