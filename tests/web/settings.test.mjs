// The page's settings: one store in the browser in the settings file's own "name = value" form,
// kept over a reload, taken over from earlier versions' keys, full screen as it was left, at the
// first key.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { ProgramPage, startBrowser } from './browser_session.mjs';

const siteDir = process.env.VELLUMAR_SITE_DIR;
if (!siteDir) throw new Error('set VELLUMAR_SITE_DIR');

const SEED = 7;
const STORE = 'vellumar.settings';

let session;
before(async () => {
  session = await startBrowser(siteDir);
});
after(async () => {
  await session?.close();
});

// What the page's controls show of the settings.
async function controls(page) {
  return page.page.evaluate(() => ({
    mute: document.getElementById('sound').getAttribute('aria-pressed') === 'false',
    encoding: document.getElementById('report-encoding').value,
    fullscreen: /^fullscreen = yes$/m.test(localStorage.getItem('vellumar.settings') || ''),
  }));
}

async function reload(page) {
  await page.page.reload();
  await page.idle();
}

describe('the page\'s settings', () => {
  it('are kept over a reload, each through its control (full screen as it was left), as settings-file lines', async () => {
    const page = await ProgramPage.open(session, SEED);
    try {
      assert.deepEqual(await controls(page), { mute: false, encoding: 'cp866', fullscreen: false });
      await page.page.locator('#sound').click();
      await page.page.selectOption('#report-encoding', 'utf-8');
      await page.page.locator('#full-screen').click();
      await page.page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
      // The page keeps it when the browser tells of the change, which can come a frame after
      // fullscreenElement is set.
      await page.page.waitForFunction((key) => localStorage.getItem(key)?.startsWith('fullscreen = yes'),
        STORE, { timeout: 5000 }).catch(() => {});
      assert.equal(await page.page.evaluate((key) => localStorage.getItem(key), STORE),
        'fullscreen = yes\nmute = yes\nreport-encoding = utf-8\n');
      await reload(page);
      assert.deepEqual(await controls(page), { mute: true, encoding: 'utf-8', fullscreen: true });
      // And back: each one alone.
      await page.page.locator('#sound').click();
      await page.page.keyboard.press('F2');  // the first key takes the page back to full screen
      await page.page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
      await page.page.locator('#full-screen').click();
      await page.page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
      await page.page.waitForFunction((key) => localStorage.getItem(key)?.startsWith('fullscreen = no'),
        STORE, { timeout: 5000 }).catch(() => {});
      await reload(page);
      assert.deepEqual(await controls(page), { mute: false, encoding: 'utf-8', fullscreen: false });
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  it('read a stored text as the settings file is read: comments, spaces, case; bad lines passed over', async () => {
    const cases = [
      ['# kept by hand\n  mute=YES \nreport-encoding = utf-8\n', { mute: true, encoding: 'utf-8', fullscreen: false }],
      ['mute = loud\nreport-encoding = koi8\nfullscreen = maybe\n', { mute: false, encoding: 'cp866', fullscreen: false }],
      ['scale = fit\nspeech = yes\nnot a line\nfullscreen = yes', { mute: false, encoding: 'cp866', fullscreen: true }],
      ['', { mute: false, encoding: 'cp866', fullscreen: false }],
    ];
    const page = await ProgramPage.open(session, SEED);
    try {
      for (const [text, wanted] of cases) {
        await page.page.evaluate(([key, value]) => localStorage.setItem(key, value), [STORE, text]);
        await reload(page);
        assert.deepEqual(await controls(page), wanted, JSON.stringify(text));
      }
    } finally {
      await page.close();
    }
  });

  it('take over what earlier versions kept under keys of their own, once', async () => {
    const page = await ProgramPage.open(session, SEED);
    try {
      await page.page.evaluate((key) => {
        localStorage.removeItem(key);
        localStorage.setItem('vellumar.mute', '1');
        localStorage.setItem('vellumar.report-encoding', 'utf-8');
      }, STORE);
      await reload(page);
      assert.deepEqual(await controls(page), { mute: true, encoding: 'utf-8', fullscreen: false });
      const kept = await page.page.evaluate((key) => [localStorage.getItem(key),
        localStorage.getItem('vellumar.mute'), localStorage.getItem('vellumar.report-encoding')], STORE);
      assert.deepEqual(kept, ['fullscreen = no\nmute = yes\nreport-encoding = utf-8\n', null, null]);
    } finally {
      await page.close();
    }
  });

  it('with fullscreen = yes, say so and go full screen at the first key, which the program gets too', async () => {
    const page = await ProgramPage.open(session, SEED);
    try {
      await page.page.evaluate((key) => localStorage.setItem(key, 'fullscreen = yes\n'), STORE);
      await reload(page);
      assert.match(await page.page.textContent('#notice'), /во весь экран при первом нажатии клавиши или касании/);
      assert.equal(await page.page.evaluate(() => document.fullscreenElement), null, 'not before a gesture');
      await page.press('Enter');
      await page.page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
      assert.equal((await page.state()).graphics, true);
      assert.equal(await page.page.textContent('#notice'), '');
    } finally {
      await page.close();
    }
  });
});
