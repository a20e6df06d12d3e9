// The browser build in headless Chromium, compared with the headless desktop program on the same keys and seed.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';

import { ProgramPage, startBrowser } from './browser_session.mjs';
import { assertSameScreen, runDesktop, screenDifference } from './desktop_reference.mjs';

const binary = process.env.VELLUMAR_BINARY;
const siteDir = process.env.VELLUMAR_SITE_DIR;
if (!binary || !siteDir) throw new Error('set VELLUMAR_BINARY and VELLUMAR_SITE_DIR');

const SEED = 7;
const FUNCTION_TEXT = '2sin(3x+1)';

let session;
before(async () => {
  session = await startBrowser(siteDir);
});
after(async () => {
  await session?.close();
});

describe('the browser shows the desktop program\'s screens', () => {
  it('at every step of plotting, analysing and the help window', async () => {
    const desktop = await runDesktop(binary, {
      seed: SEED,
      keys: `shot:about.png Enter shot:main.png F2 shot:input.png "${FUNCTION_TEXT}" shot:typed.png ` +
        'Enter shot:plotted.png F4 shot:analysis.png Esc shot:closed.png F1 shot:help.png Esc',
    });
    const page = await ProgramPage.open(session, SEED);
    try {
      const steps = [
        ['about', null],
        ['main', 'Enter'],
        ['input', 'F2'],
        ['typed', FUNCTION_TEXT],
        ['plotted', 'Enter'],
        ['analysis', 'F4'],
        ['closed', 'Escape'],
        ['help', 'F1'],
        ['final', 'Escape'],
      ];
      for (const [name, keys] of steps) {
        if (keys === FUNCTION_TEXT) await page.type(keys);
        else if (keys) await page.press(keys);
        assertSameScreen(await page.screen(), desktop.screens[name], `screen "${name}"`);
      }
      const state = await page.state();
      assert.deepEqual(state.console, desktop.console);
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  it('with another seed, another plot colour, still the desktop\'s', async () => {
    const seed = 12345;
    const desktop = await runDesktop(binary, { seed, keys: `Enter F2 "cos(x)" Enter` });
    const page = await ProgramPage.open(session, seed);
    try {
      await page.press('Enter');
      await page.press('F2');
      await page.type('cos(x)');
      await page.press('Enter');
      assertSameScreen(await page.screen(), desktop.screens.final, 'cos(x) plotted');
    } finally {
      await page.close();
    }
  });
});

describe('the screen reader\'s texts', () => {
  it('follow the picture they tell of, and are all told by the time the program waits', async () => {
    const context = await session.browser.newContext();
    try {
      const page = await context.newPage();
      // Each text told and each wait, with whether the first picture had been drawn by then.
      await page.addInitScript(() => {
        const events = [];
        let host;
        Object.defineProperty(window, 'vellumarEvents', { value: events });
        Object.defineProperty(window, 'VellumarHost', {
          configurable: true,
          get: () => host,
          set: (value) => {
            host = value;
            const { announce, blocked } = value;
            const drawn = () => value.state.firstFrameMs !== null;
            value.announce = (...args) => {
              events.push({ event: 'told', title: args[1], drawn: drawn() });
              return announce.apply(value, args);
            };
            value.blocked = (isBlocked) => {
              if (isBlocked) events.push({ event: 'waits', title: '', drawn: drawn() });
              return blocked.call(value, isBlocked);
            };
          },
        });
      });
      await page.goto(`${session.origin}/?seed=${SEED}`);
      await page.waitForFunction(() => window.VellumarHost && VellumarHost.state.blocked &&
        VellumarHost.state.keys.length === 0);
      const events = await page.evaluate(() => window.vellumarEvents);
      const firstWait = events.findIndex((e) => e.event === 'waits');
      assert.ok(firstWait > 0, JSON.stringify(events));
      const told = events.slice(0, firstWait).map((e) => e.title);
      assert.ok(told.includes('Loading Engine... Please wait...'), JSON.stringify(events));
      const about = events.find((e) => e.title === 'Quillmere');
      assert.ok(about && events.indexOf(about) < firstWait, `the about box is told before the wait: ${JSON.stringify(events)}`);
      assert.ok(about.drawn, `the about box is told after its picture is drawn: ${JSON.stringify(events)}`);
      assert.ok(events[firstWait].drawn);
    } finally {
      await context.close();
    }
  });
});

describe('a saved report', () => {
  // The desktop's scan codes for the Russian layout are the places of the keys.
  const RUSSIAN_NAME = [['KeyJ', 'о'], ['KeyN', 'т'], ['KeyX', 'ч'], ['Backquote', 'ё'], ['KeyN', 'т']];

  for (const [title, typeName, scriptName] of [
    ['downloads under the typed name with the desktop\'s bytes', (p) => p.type('report.txt'), '"report.txt"'],
    ['keeps a name typed on the Russian layout', async (p) => {
      for (const [code, key] of RUSSIAN_NAME) {
        await p.pressAs(code, key);
        await p.idle();
      }
      await p.type('.txt');
    }, '"отчёт.txt"'],
  ]) {
    it(title, async () => {
      const desktop = await runDesktop(binary, {
        seed: SEED,
        keys: `Enter F2 "${FUNCTION_TEXT}" Enter F4 F2 ${scriptName} Enter`,
      });
      const reports = Object.entries(desktop.files);
      assert.equal(reports.length, 1, 'the desktop run writes one report');
      const [desktopName, desktopBytes] = reports[0];

      const page = await ProgramPage.open(session, SEED);
      try {
        await page.press('Enter');
        await page.press('F2');
        await page.type(FUNCTION_TEXT);
        await page.press('Enter');
        await page.press('F4');
        await page.press('F2');
        await typeName(page);
        const downloadSeen = page.page.waitForEvent('download');
        await page.press('Enter');
        const download = await downloadSeen;
        assert.equal(download.suggestedFilename(), desktopName);
        const bytes = await readFile(await download.path());
        assert.ok(bytes.equals(desktopBytes), `report bytes differ:\n${bytes}\n---\n${desktopBytes}`);
        assertSameScreen(await page.screen(), desktop.screens.final, 'after the save');
        // The files that were there from the start (the font, the help text) are not offered.
        assert.deepEqual((await page.state()).files.map((f) => f.name), [desktopName]);
      } finally {
        await page.close();
      }
    });
  }
});

describe('a report saved twice under one name', () => {
  it('is offered both times, with the same bytes', async () => {
    const desktop = await runDesktop(binary, {
      seed: SEED,
      keys: `Enter F2 "${FUNCTION_TEXT}" Enter F4 F2 "report.txt" Enter`,
    });
    const page = await ProgramPage.open(session, SEED);
    try {
      await page.press('Enter');
      await page.press('F2');
      await page.type(FUNCTION_TEXT);
      await page.press('Enter');
      // A save closes the analysis window: each time it is opened again, then saved.
      for (const time of ['first', 'second']) {
        await page.press('F4');
        await page.press('F2');
        await page.type('report.txt');
        const downloadSeen = page.page.waitForEvent('download');
        await page.press('Enter');
        const download = await downloadSeen;
        assert.equal(download.suggestedFilename(), 'report.txt', time);
        assert.ok((await readFile(await download.path())).equals(desktop.files['report.txt']), time);
      }
      assert.deepEqual((await page.state()).files.map((f) => f.name), ['report.txt', 'report.txt']);
    } finally {
      await page.close();
    }
  });
});

describe('a report asked for in UTF-8', () => {
  it('downloads as the desktop program writes it with --report-encoding utf-8, says so, and is remembered', async () => {
    const desktop = await runDesktop(binary, {
      seed: SEED,
      keys: `Enter F2 "${FUNCTION_TEXT}" Enter F4 F2 "report.txt" Enter`,
      args: ['--report-encoding', 'utf-8'],
    });
    const page = await ProgramPage.open(session, SEED);
    try {
      await page.page.selectOption('#report-encoding', 'utf-8');
      await page.page.focus('#screen');
      await page.press('Enter');
      await page.press('F2');
      await page.type(FUNCTION_TEXT);
      await page.press('Enter');
      await page.press('F4');
      await page.press('F2');
      await page.type('report.txt');
      const downloadSeen = page.page.waitForEvent('download');
      await page.press('Enter');
      const download = await downloadSeen;
      const bytes = await readFile(await download.path());
      assert.ok(bytes.equals(desktop.files['report.txt']), `report bytes differ:\n${bytes}`);
      assert.ok(bytes.toString('utf8').startsWith('Функция: '), 'the letters are UTF-8');
      assert.equal(bytes.indexOf('~'), -1, 'no colour markers');
      const state = await page.state();
      assert.equal(state.files[0].type, 'text/plain;charset=utf-8');
      assert.equal(await page.page.textContent('#notice'),
        'Отчёт сохранён: файл report.txt (UTF-8) в папке загрузок браузера.');
      assert.match(await page.page.evaluate(() => localStorage.getItem('vellumar.settings')),
        /^report-encoding = utf-8$/m);
    } finally {
      await page.close();
    }
  });
});

describe('a report saved outside the current folder', () => {
  it('still reaches the user, under its file name', async () => {
    const desktop = await runDesktop(binary, {
      seed: SEED,
      keys: `Enter F2 "${FUNCTION_TEXT}" Enter F4 F2 "report.txt" Enter`,
    });
    const page = await ProgramPage.open(session, SEED);
    try {
      await page.press('Enter');
      await page.press('F2');
      await page.type(FUNCTION_TEXT);
      await page.press('Enter');
      await page.press('F4');
      await page.press('F2');
      await page.type('/tmp/report.txt');
      const downloadSeen = page.page.waitForEvent('download');
      await page.press('Enter');
      const download = await downloadSeen;
      assert.equal(download.suggestedFilename(), 'report.txt');
      assert.ok((await readFile(await download.path())).equals(desktop.files['report.txt']));
    } finally {
      await page.close();
    }
  });
});

describe('the demo', () => {
  it('draws until a key, then leaves the main screen as the desktop does', async () => {
    const desktop = await runDesktop(binary, {
      seed: SEED,
      keys: 'Enter shot:main.png F5 wait:1500 shot:demo.png wait:10 Space shot:after.png',
    });
    const page = await ProgramPage.open(session, SEED);
    try {
      await page.press('Enter');
      const mainScreen = await page.screen();
      assertSameScreen(mainScreen, desktop.screens.main, 'before the demo');
      await page.page.keyboard.press('F5');
      // F5 is the program's: the page must not reload.
      await page.page.waitForFunction(() => VellumarHost.state.presents > 0 && !VellumarHost.state.blocked);
      await page.page.waitForTimeout(1500);
      const during = await page.screen();
      assert.ok(screenDifference(during, mainScreen) !== null, 'the demo draws');
      // The status line is the demo's; the graphs themselves depend on the timing.
      const statusLine = (s) => s.subarray(460 * 640);
      assertSameScreen(statusLine(during), statusLine(desktop.screens.demo), 'the demo\'s status line');
      assert.equal((await page.state()).blocked, false, 'the demo does not wait for keys');
      await page.press('Space');
      assertSameScreen(await page.screen(), desktop.screens.after, 'after the demo');
      assert.deepEqual((await page.state()).console, ['Loading Engine... Please wait...', 'Ok']);
    } finally {
      await page.close();
    }
  });
});

describe('a run-time failure', () => {
  it('plays the tune and restarts the first time, and ends the program the second', async () => {
    const tooLarge = '1' + '0'.repeat(39) + 'sin(x)';
    // The page is Russian: its failure line is the one of a Russian session of the desktop.
    const desktop = await runDesktop(binary, {
      seed: SEED,
      keys: `Enter F2 "${tooLarge}" Enter shot:failure.png Enter shot:restart.png Enter F2 "${tooLarge}" Enter`,
      language: 'ru',
    });
    assert.equal(desktop.status, 205);
    assert.match(desktop.errors.at(-1), /[а-я]{4}/, 'the desktop gives its Russian failure line');
    const page = await ProgramPage.open(session, SEED);
    try {
      await page.press('Enter');
      await page.press('F2');
      await page.type(tooLarge);
      await page.press('Enter');
      assertSameScreen(await page.screen(), desktop.screens.failure, 'the failure message');
      await page.press('Enter');
      assertSameScreen(await page.screen(), desktop.screens.restart, 'the restart');
      await page.press('Enter');
      await page.press('F2');
      await page.type(tooLarge);
      await page.page.keyboard.press('Enter');
      await page.ended();
      const state = await page.state();
      assert.equal(state.exitStatus, 205);
      // The failure ended the run in the middle of the program's work: the page still shows the
      // screen as the run left it.
      assertSameScreen(await page.screen(), desktop.screens.final, 'the last picture after the end');
      // The run is over and the module's memory is its own again: whatever is written there
      // does not change the picture the page keeps.
      await page.page.evaluate(() => Module.HEAPU8.fill(0x5a));
      assertSameScreen(await page.screen(), desktop.screens.final, 'the last picture after the module memory is reused');
      assert.deepEqual(state.console, [...desktop.console, ...desktop.errors]);
      assert.deepEqual(state.tones.map(([, hz]) => hz).filter((hz) => hz !== 0), desktop.tones);
      assert.equal(state.tones.at(-1)[1], 0, 'the speaker is silent at the end');
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('keys', () => {
  it('F10, Ctrl-Q and Alt-X end the program with the farewell line', async () => {
    for (const key of ['F10', 'Control+KeyQ', 'Alt+KeyX']) {
      const page = await ProgramPage.open(session, SEED);
      try {
        await page.press('Enter');
        await page.page.keyboard.press(key);
        await page.ended();
        const state = await page.state();
        assert.equal(state.exitStatus, 0, key);
        assert.deepEqual(state.console, ['Until next time...'], key);
        assert.equal(state.graphics, false, key);
      } finally {
        await page.close();
      }
    }
  });

  it('give the words of the BIOS keyboard service', async () => {
    const page = await ProgramPage.open(session, SEED);
    try {
      // Once the program has ended the page still translates keys, and nothing acts on them.
      await page.press('Enter');
      await page.page.keyboard.press('F10');
      await page.ended();
      const cases = [
        ['F1', 0x3b00], ['F5', 0x3f00], ['Shift+F1', 0x5400], ['Control+F1', 0x5e00],
        ['Alt+F10', 0x7100], ['F11', null], ['Control+KeyQ', 0x1011], ['Alt+KeyX', 0x2d00],
        ['KeyQ', 0x1071], ['Shift+KeyX', 0x2d58], ['Enter', 0x1c0d], ['Escape', 0x011b],
        ['Backspace', 0x0e08], ['Tab', 0x0f09], ['Shift+Tab', 0x0f00], ['Space', 0x3920],
        ['ArrowLeft', 0x4b00], ['ArrowRight', 0x4d00], ['Home', 0x4700], ['PageDown', 0x5100],
        ['Delete', 0x5300], ['Digit9', 0x0a39], ['Shift+Digit9', 0x0a28], ['Shift', null],
        ['Control', null],
      ];
      for (const [key, word] of cases) {
        await page.page.keyboard.press(key);
        const typed = (await page.state()).typed.at(-1);
        assert.equal(typed.word, word, `${key} gives ${typed.word?.toString(16)}`);
        // The program has ended: every key is the browser's again.
        assert.equal(typed.prevented, false, `${key} after the end`);
      }
      await page.pressAs('KeyA', 'ф');
      assert.equal((await page.state()).typed.at(-1).word, 0x1ee4, 'ф on the Russian layout');
    } finally {
      await page.close();
    }
  });
});
