// Input on the page as students use it: taps on what the program drew, a phone keyboard's
// composition, fingertip sizes, starting again after the end, the sound switch.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { ProgramPage, startBrowser } from './browser_session.mjs';
import { HEIGHT, WIDTH, assertSameScreen, runDesktop } from './desktop_reference.mjs';

const binary = process.env.VELLUMAR_BINARY;
const siteDir = process.env.VELLUMAR_SITE_DIR;
if (!binary || !siteDir) throw new Error('set VELLUMAR_BINARY and VELLUMAR_SITE_DIR');

const SEED = 7;
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const PHONE_SIDEWAYS = { viewport: { width: 844, height: 250 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

let session;
before(async () => {
  session = await startBrowser(siteDir);
});
after(async () => {
  await session?.close();
});

// A finger on screen pixel (x, y) of the picture, wherever the page put it.
async function tapPixel(page, x, y) {
  const box = await page.page.locator('#screen').boundingBox();
  await page.page.touchscreen.tap(box.x + (x + 0.5) * box.width / WIDTH, box.y + (y + 0.5) * box.height / HEIGHT);
  await page.idle();
}

async function tapKey(page, label) {
  await page.page.locator('#keys button', { hasText: new RegExp(`^${label}$`) }).tap();
}

describe('taps on the picture', () => {
  it('the buttons and the status lines\' key names give the screens of the keys', async () => {
    const desktop = await runDesktop(binary, {
      seed: SEED,
      keys: 'shot:about.png Enter F4 shot:message.png Enter shot:confirm.png Right Enter shot:no.png ' +
        'F4 Enter Enter shot:input.png "sin(x)" Enter shot:analysis.png Esc F1 shot:help.png Esc F3 shot:cleared.png',
    });
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, PHONE);
    try {
      await tapPixel(page, 100, 100);  // nothing drawn there works as a key
      assertSameScreen(await page.screen(), desktop.screens.about, 'a tap on nothing');
      await tapPixel(page, 320, 255);  // OK
      await tapPixel(page, 370, 470);  // F4 Анализ
      assertSameScreen(await page.screen(), desktop.screens.message, 'F4 tapped');
      await tapPixel(page, 320, 255);
      assertSameScreen(await page.screen(), desktop.screens.confirm, 'OK tapped');
      await tapPixel(page, 380, 255);  // Нет
      assertSameScreen(await page.screen(), desktop.screens.no, 'Нет tapped');
      await tapPixel(page, 370, 470);
      await tapPixel(page, 320, 255);
      await tapPixel(page, 260, 255);  // Да
      assertSameScreen(await page.screen(), desktop.screens.input, 'Да tapped');
      await page.page.locator('#text-keys').tap();
      for (const ch of 'ышт(ч)') {  // the Russian layout left on
        await page.page.keyboard.insertText(ch);
        await page.idle();
      }
      await tapPixel(page, 320, 470);  // Enter of the input line
      assertSameScreen(await page.screen(), desktop.screens.analysis, 'the function line\'s Enter tapped');
      await tapPixel(page, 230, 470);  // Esc of the analysis
      await tapPixel(page, 50, 470);  // F1 Cправка
      assertSameScreen(await page.screen(), desktop.screens.help, 'F1 tapped');
      await tapPixel(page, 260, 470);  // Esc of help
      await tapPixel(page, 280, 470);  // F3 Очистить
      assertSameScreen(await page.screen(), desktop.screens.cleared, 'F3 tapped');
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('a phone keyboard', () => {
  it('a word still in composition reaches the program before the key tapped after it', async () => {
    const desktop = await runDesktop(binary, { seed: SEED, keys: 'Enter F2 "sin(x)" Enter shot:after.png' });
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, PHONE);
    try {
      await tapKey(page, 'Enter');
      await page.idle();
      await tapKey(page, 'F2');
      await page.idle();
      await page.page.locator('#text-keys').tap();
      const cdp = await page.context.newCDPSession(page.page);
      await page.page.evaluate(() => {
        window.compositionOpen = false;
        const control = document.getElementById('text-keys');
        control.addEventListener('compositionstart', () => { window.compositionOpen = true; });
        control.addEventListener('compositionend', () => { window.compositionOpen = false; });
      });
      await cdp.send('Input.imeSetComposition', { text: 'sin(x)', selectionStart: 6, selectionEnd: 6 });
      assert.equal(await page.page.evaluate(() => window.compositionOpen), true);
      // The on-screen Enter while the word is still being composed; the keyboard commits the
      // word afterwards where the page left it in the control.
      await tapKey(page, 'Enter');
      if (await page.page.evaluate(() => document.getElementById('text-keys').value !== '')) {
        await cdp.send('Input.insertText', { text: 'sin(x)' });
      }
      await page.page.waitForFunction(() => VellumarHost.state.blocked && VellumarHost.state.keys.length === 0 &&
        document.getElementById('text-keys').value === '');
      await page.idle();
      await cdp.detach();
      assertSameScreen(await page.screen(), desktop.screens.after, 'the letters, then Enter');
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('fingertip sizes', () => {
  for (const options of [PHONE, PHONE_SIDEWAYS]) {
    const { width, height } = options.viewport;
    it(`${width}x${height}: every key and page button is 44x44 or more, in sight, off the picture`, async () => {
      const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, options);
      try {
        const boxes = await page.page.evaluate(() => {
          const canvas = document.getElementById('screen').getBoundingClientRect();
          const visible = [...document.querySelectorAll('#keys button, #keys input, #bar button')]
            .filter((b) => b.getClientRects().length > 0 && getComputedStyle(b).visibility !== 'hidden');
          return {
            canvas: { x: canvas.x, y: canvas.y, right: canvas.right, bottom: canvas.bottom },
            controls: visible.map((b) => {
              const r = b.getBoundingClientRect();
              return { name: b.textContent || b.id, x: r.x, y: r.y, w: r.width, h: r.height };
            }),
          };
        });
        assert.ok(boxes.controls.length >= 14, `the controls are shown: ${boxes.controls.length}`);
        for (const c of boxes.controls) {
          assert.ok(c.w >= 44 - 0.01 && c.h >= 44 - 0.01, `${c.name} is ${c.w}x${c.h}`);
          assert.ok(c.x >= 0 && c.y >= 0 && c.x + c.w <= width + 0.01 && c.y + c.h <= height + 0.01,
            `${c.name} at ${c.x},${c.y} lies in the ${width}x${height} view`);
          const apart = c.x >= boxes.canvas.right || c.x + c.w <= boxes.canvas.x ||
            c.y >= boxes.canvas.bottom || c.y + c.h <= boxes.canvas.y;
          assert.ok(apart, `${c.name} does not cover the picture`);
        }
      } finally {
        await page.close();
      }
    });
  }
});

describe('after the end', () => {
  it('"Начать заново" starts a fresh run, on the page and among the keys', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, PHONE);
    try {
      await tapKey(page, 'Enter');
      await page.idle();
      await tapKey(page, 'F10');
      await page.ended();
      const restart = page.page.locator('#keys .restart');
      assert.ok(await restart.isVisible(), 'the keys offer to start again');
      assert.ok(await page.page.locator('#bar .restart').isVisible(), 'the page offers to start again');
      assert.match(await page.page.locator('#notice').textContent(), /Начать заново/);
      await restart.tap();
      await page.page.waitForFunction(() => window.VellumarHost && VellumarHost.state.blocked &&
        VellumarHost.state.exitStatus === null, null, { timeout: 20000 });
      await page.idle();
      assert.equal(await page.page.locator('#keys .restart').isVisible(), false);
      assert.equal((await page.state()).exitStatus, null, 'a run again');
    } finally {
      await page.close();
    }
  });
});

describe('the sound switch', () => {
  it('mutes the tones, is remembered, and keeps the record of the tones', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, { viewport: { width: 1366, height: 657 } });
    try {
      const sound = page.page.locator('#sound');
      assert.equal(await sound.getAttribute('aria-pressed'), 'true');
      await sound.click();
      assert.equal(await sound.getAttribute('aria-pressed'), 'false');
      await page.page.reload();
      await page.idle();
      assert.equal(await page.page.locator('#sound').getAttribute('aria-pressed'), 'false', 'remembered');
      // The fatal-error tune goes to the record of the tones while nothing sounds.
      await page.press('Enter');
      await page.press('F2');
      await page.type('99999999999999999999999999999999999999999999sin(x)');
      await page.press('Enter');
      await page.press('F4');
      const state = await page.state();
      assert.ok(state.tones.filter(([, hz]) => hz > 0).length >= 10, 'the tones are kept');
      assert.equal(state.soundedTones || 0, 0, 'none sounded');
      // Switched on again and remembered so: the same failure sounds its tune.
      await page.page.locator('#sound').click();
      await page.page.reload();
      await page.idle();
      await page.press('Enter');
      await page.press('F2');
      await page.type('99999999999999999999999999999999999999999999sin(x)');
      await page.press('Enter');
      await page.press('F4');
      assert.ok((await page.state()).soundedTones > 0, 'sound on again: the tune sounds');
    } finally {
      await page.close();
    }
  });
});

describe('the pointer in full screen', () => {
  const IDLE_MS = 2000;
  // The pointer as the page shows it over the picture and over a page button.
  const cursors = (page) => page.page.evaluate(() => ({
    picture: getComputedStyle(document.getElementById('screen')).cursor,
    button: getComputedStyle(document.getElementById('full-screen')).cursor,
    full: Boolean(document.fullscreenElement),
  }));
  // Until the pointer is hidden (or shown) on the picture and the buttons; the milliseconds
  // since `since` it took.
  async function until(page, hidden, since, limitMs) {
    for (;;) {
      const now = await cursors(page);
      if ((now.picture === 'none') === hidden && (now.button === 'none') === hidden) return Date.now() - since;
      if (Date.now() - since > limitMs) {
        assert.fail(`the pointer is not ${hidden ? 'hidden' : 'shown'} after ${limitMs} ms: ${JSON.stringify(now)}`);
      }
      await page.page.waitForTimeout(50);
    }
  }
  async function staysShown(page, ms, where) {
    const end = Date.now() + ms;
    while (Date.now() < end) {
      const now = await cursors(page);
      assert.notEqual(now.picture, 'none', `${where}: hidden over the picture`);
      assert.notEqual(now.button, 'none', `${where}: hidden over a button`);
      await page.page.waitForTimeout(100);
    }
  }

  it('hides after two seconds unmoved and at once on a key, only in full screen', async () => {
    const page = await ProgramPage.openAt(session, `${session.origin}/?seed=${SEED}`, { viewport: { width: 1366, height: 657 } });
    try {
      const box = await page.page.locator('#screen').boundingBox();
      const mouse = page.page.mouse;
      await mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await staysShown(page, IDLE_MS + 800, 'in the page, unmoved');
      await page.page.keyboard.press('Shift');
      await staysShown(page, 500, 'in the page, a key typed');

      let since = Date.now();
      await page.page.locator('#full-screen').click();
      assert.ok((await cursors(page)).full, 'the page is in full screen');
      let took = await until(page, true, since, IDLE_MS + 4000);
      assert.ok(took >= IDLE_MS - 100, `hidden after ${took} ms, before ${IDLE_MS} ms`);

      await mouse.move(box.x + box.width / 2 + 5, box.y + box.height / 2 + 3);
      await until(page, false, Date.now(), 1000);
      await page.page.keyboard.press('Shift');
      await until(page, true, Date.now(), 300);
      since = Date.now();
      await mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await until(page, false, since, 1000);
      took = await until(page, true, since, IDLE_MS + 4000);
      assert.ok(took >= IDLE_MS - 100, `hidden after ${took} ms from the movement, before ${IDLE_MS} ms`);

      // Out of full screen while hidden: shown again, and for good.
      await page.page.evaluate(() => document.exitFullscreen());
      await page.page.waitForFunction(() => !document.fullscreenElement);
      await until(page, false, Date.now(), 1000);
      await staysShown(page, IDLE_MS + 800, 'back in the page, unmoved');
      await page.page.keyboard.press('Shift');
      await staysShown(page, 500, 'back in the page, a key typed');
    } finally {
      await page.close();
    }
  });
});
