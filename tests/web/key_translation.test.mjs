// The page's key translation with the program's module: (key place, key value, modifiers) to BIOS key words, as a table.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { ProgramPage, startBrowser } from './browser_session.mjs';
import { assertSameScreen, runDesktop } from './desktop_reference.mjs';

const binary = process.env.VELLUMAR_BINARY;
const siteDir = process.env.VELLUMAR_SITE_DIR;
if (!binary || !siteDir) throw new Error('set VELLUMAR_BINARY and VELLUMAR_SITE_DIR');

// [code, key, modifiers ("s" Shift, "c" Ctrl, "a" Alt, "g" AltGr), word or null]
const CASES = [
  // The keys the program compares.
  ['Enter', 'Enter', '', 0x1c0d],
  ['NumpadEnter', 'Enter', '', 0x1c0d],
  ['Escape', 'Escape', '', 0x011b],
  ['Space', ' ', '', 0x3920],
  ['Backspace', 'Backspace', '', 0x0e08],
  ['ArrowLeft', 'ArrowLeft', '', 0x4b00],
  ['ArrowRight', 'ArrowRight', '', 0x4d00],
  ['Numpad4', 'ArrowLeft', '', 0x4b00],  // the pad's Left with Num Lock off is the grey one
  ['Numpad6', 'ArrowRight', '', 0x4d00],
  ['F1', 'F1', '', 0x3b00],
  ['F2', 'F2', '', 0x3c00],
  ['F5', 'F5', '', 0x3f00],
  ['F10', 'F10', '', 0x4400],
  ['KeyQ', 'q', 'c', 0x1011],
  ['KeyX', 'x', 'a', 0x2d00],
  // Near misses of the quit keys must stay different words.
  ['KeyQ', 'q', '', 0x1071],
  ['KeyX', 'x', '', 0x2d78],
  ['KeyQ', 'q', 'a', 0x1000],
  ['F10', 'F10', 's', 0x5d00],
  ['F10', 'F10', 'c', 0x6700],
  ['F10', 'F10', 'a', 0x7100],
  ['F1', 'F1', 's', 0x5400],
  ['F1', 'F1', 'c', 0x5e00],
  ['F1', 'F1', 'a', 0x6800],
  ['F1', 'F1', 'ca', 0x6800],  // Alt wins over Ctrl
  ['KeyX', 'x', 'ca', 0x2d00],
  ['F11', 'F11', '', null],
  ['F12', 'F12', '', null],
  // Characters: the place gives the scan code, the layout the character.
  ['KeyA', 'a', '', 0x1e61],
  ['KeyA', 'A', 's', 0x1e41],
  ['KeyA', 'ф', '', 0x1ee4],
  ['KeyA', 'Ф', 's', 0x1e94],
  ['Backquote', 'ё', '', 0x29f1],
  ['KeyQ', 'й', 'c', 0x1011],  // Ctrl with the key of Й is Ctrl-Q on the Russian layout
  ['KeyA', 'q', 'c', 0x1e11],  // a layout with Q on the key of A: the letter counts
  ['KeyQ', 'й', 'a', 0x1000],
  ['Digit3', '№', 's', 0x04fc],
  ['Digit2', '@', 's', 0x0340],
  ['Digit9', '(', 's', 0x0a28],
  ['Equal', '+', 's', 0x0d2b],
  ['Period', '.', '', 0x342e],
  ['Slash', '.', '', 0x352e],  // the Russian layout's full stop
  ['Digit1', '1', 'a', 0x7800],
  ['Digit0', '0', 'a', 0x8100],
  ['Minus', '-', 'a', 0x8200],
  ['Equal', '=', 'a', 0x8300],
  ['Comma', ',', 'a', null],
  ['Digit2', '2', 'c', 0x0300],
  ['Digit6', '6', 'c', 0x071e],
  ['Minus', '-', 'c', 0x0c1f],
  ['BracketLeft', '[', 'c', 0x1a1b],
  ['BracketRight', ']', 'c', 0x1b1d],
  ['Backslash', '\\', 'c', 0x2b1c],
  ['Digit1', '1', 'c', null],
  ['KeyE', '€', 'g', 0x1200],     // AltGr types a character code page 866 lacks: byte 0
  ['Digit2', '@', 'g', 0x0340],   // AltGr is not Ctrl with Alt: its character counts
  ['KeyA', 'ä', '', 0x1e00],
  ['Quote', 'Dead', '', null],
  // The numeric pad.
  ['Numpad7', '7', '', 0x4737],
  ['Numpad7', 'Home', '', 0x4700],
  ['Numpad7', 'Home', 'c', 0x7700],
  ['Numpad5', 'Clear', '', null],
  ['NumpadDecimal', '.', '', 0x532e],
  ['NumpadDecimal', ',', '', 0x532c],
  ['NumpadDecimal', 'Delete', '', 0x5300],
  ['NumpadAdd', '+', '', 0x4e2b],
  ['NumpadSubtract', '-', '', 0x4a2d],
  ['NumpadMultiply', '*', '', 0x372a],
  ['NumpadDivide', '/', '', 0x352f],
  ['NumpadMultiply', '*', 'c', 0x7200],
  ['Numpad7', '7', 'c', 0x7700],  // Ctrl makes the pad the cursor block, Num Lock or not
  ['Numpad8', 'ArrowUp', 'c', null],
  ['Numpad5', '5', '', 0x4c35],
  ['Numpad1', '1', 'a', null],
  // The other keys of the cursor block and their Ctrl words.
  ['Home', 'Home', '', 0x4700],
  ['End', 'End', '', 0x4f00],
  ['PageUp', 'PageUp', '', 0x4900],
  ['PageDown', 'PageDown', '', 0x5100],
  ['ArrowUp', 'ArrowUp', '', 0x4800],
  ['ArrowDown', 'ArrowDown', '', 0x5000],
  ['Insert', 'Insert', '', 0x5200],
  ['Delete', 'Delete', '', 0x5300],
  ['ArrowLeft', 'ArrowLeft', 's', 0x4b00],
  ['ArrowLeft', 'ArrowLeft', 'c', 0x7300],
  ['ArrowRight', 'ArrowRight', 'c', 0x7400],
  ['End', 'End', 'c', 0x7500],
  ['PageDown', 'PageDown', 'c', 0x7600],
  ['Home', 'Home', 'c', 0x7700],
  ['PageUp', 'PageUp', 'c', 0x8400],
  ['ArrowUp', 'ArrowUp', 'c', null],
  ['ArrowLeft', 'ArrowLeft', 'a', null],
  // Enter, Esc, Backspace, Tab and Space with modifiers.
  ['Enter', 'Enter', 's', 0x1c0d],
  ['Enter', 'Enter', 'c', 0x1c0a],
  ['Enter', 'Enter', 'a', null],
  ['Escape', 'Escape', 'c', 0x011b],
  ['Backspace', 'Backspace', 'c', 0x0e7f],
  ['Tab', 'Tab', '', 0x0f09],
  ['Tab', 'Tab', 's', 0x0f00],
  ['Tab', 'Tab', 'c', null],
  ['Space', ' ', 'c', 0x3920],
  ['Space', ' ', 'a', 0x3920],
  // Modifier keys alone type nothing, wherever the layout puts them.
  ['ShiftLeft', 'Shift', 's', null],
  ['ControlRight', 'Control', 'c', null],
  ['AltLeft', 'Alt', 'a', null],
  ['CapsLock', 'CapsLock', '', null],
  ['CapsLock', 'Control', 'c', null],
  ['KeyA', 'Shift', 's', null],
  ['MetaLeft', 'Meta', '', null],
  // Characters from no key (virtual keyboards, input methods): entered by code, no scan code.
  ['', 'x', '', 0x0078],
  ['', 'ф', '', 0x00e4],
  ['', 'x', 'c', null],
  ['', 'Unidentified', '', null],
  ['IntlRo', '\\', '', null],  // not a key of the standard keyboard
  // Ctrl-Break queues the word 0.
  ['Pause', 'Cancel', 'c', 0x0000],
  ['Pause', 'Pause', '', null],
  ['ScrollLock', 'ScrollLock', 'c', null],
];

// Every other key in its place, typed on a US layout (the pad with Num Lock off).
const PLACES = [
  ['Digit4', '4', 0x0534], ['Digit5', '5', 0x0635], ['Digit7', '7', 0x0837], ['Digit8', '8', 0x0938],
  ['KeyW', 'w', 0x1177], ['KeyE', 'e', 0x1265], ['KeyR', 'r', 0x1372], ['KeyT', 't', 0x1474],
  ['KeyY', 'y', 0x1579], ['KeyU', 'u', 0x1675], ['KeyI', 'i', 0x1769], ['KeyO', 'o', 0x186f],
  ['KeyP', 'p', 0x1970], ['BracketRight', ']', 0x1b5d], ['KeyS', 's', 0x1f73], ['KeyD', 'd', 0x2064],
  ['KeyF', 'f', 0x2166], ['KeyG', 'g', 0x2267], ['KeyH', 'h', 0x2368], ['KeyJ', 'j', 0x246a],
  ['KeyK', 'k', 0x256b], ['KeyL', 'l', 0x266c], ['Semicolon', ';', 0x273b], ['Quote', '\'', 0x2827],
  ['KeyZ', 'z', 0x2c7a], ['KeyC', 'c', 0x2e63], ['KeyV', 'v', 0x2f76], ['KeyB', 'b', 0x3062],
  ['KeyN', 'n', 0x316e], ['KeyM', 'm', 0x326d], ['Comma', ',', 0x332c], ['Backslash', '\\', 0x2b5c],
  ['IntlBackslash', '\\', 0x565c], ['F3', 'F3', 0x3d00], ['F4', 'F4', 0x3e00], ['F6', 'F6', 0x4000],
  ['F7', 'F7', 0x4100], ['F8', 'F8', 0x4200], ['F9', 'F9', 0x4300], ['Numpad9', 'PageUp', 0x4900],
  ['Numpad2', 'ArrowDown', 0x5000], ['Numpad3', 'PageDown', 0x5100], ['Numpad0', 'Insert', 0x5200],
  ['Numpad1', 'End', 0x4f00], ['Numpad8', 'ArrowUp', 0x4800], ['ShiftRight', 'Shift', null],
  ['ControlLeft', 'Control', null], ['AltRight', 'Alt', null], ['NumLock', 'NumLock', null],
];

const hex = (w) => (w === null ? 'none' : w.toString(16).padStart(4, '0'));

let session;
let page;
before(async () => {
  session = await startBrowser(siteDir);
  page = await ProgramPage.open(session, 1);
});
after(async () => {
  await page?.close();
  await session?.close();
});

// The page's translation of synthetic key events: [code, key, modifiers, repeat] each.
function translate(events, how = 'translate') {
  return page.page.evaluate(({ events, how }) => {
    const event = ([code, key, modifiers, repeat = false]) => ({
      code, key, repeat,
      shiftKey: modifiers.includes('s'),
      ctrlKey: modifiers.includes('c') || modifiers.includes('g'),
      altKey: modifiers.includes('a') || modifiers.includes('g'),
      getModifierState: (name) => name === 'AltGraph' && modifiers.includes('g'),
    });
    if (how === 'prevent') {
      return events.map((e) => VellumarKeys.shouldPreventDefault(event(e), VellumarKeys.translateKeyEvent(event(e))));
    }
    if (how === 'translator') {
      const translator = new VellumarKeys.KeyTranslator();
      return events.map(([kind, ...e]) => (kind === 'up' ? translator.keyUp(event(e)) : translator.keyDown(event(e))));
    }
    return events.map((e) => VellumarKeys.translateKeyEvent(event(e)));
  }, { events, how });
}

describe('key translation', () => {
  it('gives the word of the BIOS service for each key', async () => {
    const cases = [...CASES, ...PLACES.map(([code, key, word]) => [code, key, '', word])];
    const got = await translate(cases.map(([code, key, modifiers]) => [code, key, modifiers]));
    const wrong = cases.filter((c, i) => got[i] !== c[3])
      .map(([code, key, modifiers, word], i) => `${modifiers}+${code} "${key}": ${hex(got[i])} instead of ${hex(word)}`);
    assert.deepEqual(wrong, []);
    // Every place the page knows is in the table.
    const places = await page.page.evaluate(() => [...VellumarKeys.PLACES.keys()]);
    const listed = new Set(cases.map(([code]) => code));
    assert.deepEqual(places.filter((code) => !listed.has(code)), []);
  });

  it('keeps the browser only from the keys the program reads', async () => {
    const cases = [
      // [code, key, modifiers, should the browser's action be stopped]
      // The program's keyboard table.
      ['F1', 'F1', '', true],
      ['F2', 'F2', '', true],
      ['F3', 'F3', '', true],
      ['F4', 'F4', '', true],
      ['F5', 'F5', '', true],
      ['F10', 'F10', '', true],
      ['Enter', 'Enter', '', true],
      ['Escape', 'Escape', '', true],
      ['Backspace', 'Backspace', '', true],
      ['Space', ' ', '', true],
      ['ArrowLeft', 'ArrowLeft', '', true],
      ['ArrowRight', 'ArrowRight', '', true],
      ['KeyQ', 'q', 'c', true],
      ['KeyX', 'x', 'a', true],
      // Characters the text input takes, on any layout.
      ['KeyA', 'a', '', true],
      ['KeyA', 'A', 's', true],
      ['KeyA', 'ф', '', true],
      ['Digit9', '(', 's', true],
      ['KeyQ', '@', 'g', true],
      // The browser's own keys.
      ['F11', 'F11', '', false],
      ['F12', 'F12', '', false],
      ['F6', 'F6', '', false],
      ['KeyL', 'l', 'c', false],
      ['KeyI', 'I', 'cs', false],
      ['KeyF', 'f', 'c', false],
      ['KeyP', 'p', 'c', false],
      ['Minus', '-', 'c', false],
      ['KeyD', 'd', 'a', false],
      ['ArrowLeft', 'ArrowLeft', 'a', false],
      ['ArrowUp', 'ArrowUp', '', false],
      ['Comma', ',', 'a', false],
      ['Tab', 'Tab', '', false],
      ['F1', 'F1', 's', false],
      ['F4', 'F4', 'a', false],
      ['Enter', 'Enter', 'c', false],
      ['Backspace', 'Backspace', 'c', false],
      ['KeyE', '€', 'g', false],
      ['ShiftLeft', 'Shift', 's', false],
      ['Digit1', '1', 'c', false],
      ['ControlLeft', 'Control', 'c', false],
    ];
    const got = await translate(cases.map(([code, key, modifiers]) => [code, key, modifiers]), 'prevent');
    assert.deepEqual(cases.filter((c, i) => got[i] !== c[3]).map(([code, key, modifiers]) => `${modifiers}+${code} "${key}"`), []);
  });

  it('gives the word again for every auto-repeat of a held key', async () => {
    const got = await translate([['down', 'F3', 'F3', ''], ['down', 'F3', 'F3', '', true],
      ['down', 'F3', 'F3', '', true], ['down', 'KeyA', 'a', '', true]], 'translator');
    assert.deepEqual(got, [0x3d00, 0x3d00, 0x3d00, 0x1e61]);
  });

  it('enters a character by its code with Alt and the numeric pad', async () => {
    // [keys as "down:CODE" / "up:CODE", with Alt held from its down to its up, and the words]
    const cases = [
      [['down:AltLeft', 'down:Numpad1', 'down:Numpad6', 'down:Numpad0', 'up:AltLeft'], [0xa0]],
      [['down:AltLeft', 'down:Numpad2', 'down:Numpad5', 'down:Numpad7', 'up:AltLeft'], [0x01]],
      [['down:AltLeft', 'down:Numpad0', 'up:AltLeft'], []],
      [['down:AltLeft', 'down:Numpad6', 'down:Numpad6', 'repeat:Numpad6', 'up:AltRight'], [0x42]],
      [['down:AltLeft', 'down:Numpad6', 'down:KeyX', 'up:AltLeft'], [0x2d00]],
      [['down:AltLeft', 'down:ArrowRight', 'up:AltLeft'], []],
      [['down:AltLeft', 'up:AltLeft'], []],
    ];
    for (const [keys, words] of cases) {
      let altHeld = false;
      const events = keys.map((item) => {
        const [kind, code] = item.split(':');
        if (code.startsWith('Alt')) altHeld = kind !== 'up';
        const key = code.startsWith('Alt') ? 'Alt' : code === 'KeyX' ? 'x' : code.slice(-1);
        return [kind === 'up' ? 'up' : 'down', code, key, altHeld ? 'a' : '', kind === 'repeat'];
      });
      const got = (await translate(events, 'translator')).filter((w) => w !== null);
      assert.deepEqual(got, words, keys.join(' '));
    }
  });
});

describe('typed text and key scripts', () => {
  it('types a character of the text field as the key that types it in a key script', async () => {
    const cases = [
      ['a', 0x1e61], ['A', 0x1e41], ['2', 0x0332], ['(', 0x0a28], [' ', 0x3920], ['.', 0x342e],
      ['"', 0x2822], ['\\', 0x2b5c], ['ф', 0x1ee4], ['Ф', 0x1e94], ['ё', 0x29f1], ['№', 0x04fc],
      ['ю', 0x34ee], ['°', 0x00f8], ['€', null], ['😀', null],
      // A pasted control character is entered by its code: it does not act as its key.
      ['\t', 0x0009], ['\b', 0x0008], ['\x1b', 0x001b],
    ];
    const got = await page.page.evaluate((chars) => chars.map((ch) => VellumarKeys.typedWord(ch)), cases.map(([ch]) => ch));
    const wrong = cases.filter(([, word], i) => got[i] !== word)
      .map(([ch, word], i) => `${JSON.stringify(ch)}: ${hex(got[i])} instead of ${hex(word)}`);
    assert.deepEqual(wrong, []);
  });

  it('tells the quit keys from their near misses', async () => {
    const words = [0x4400, 0x1011, 0x2d00, 0x5d00, 0x6700, 0x7100, 0x1071, 0x2d78, 0x1000, 0x1051];
    const got = await page.page.evaluate((ws) => ws.map((w) => VellumarKeys.isQuitKey(w)), words);
    assert.deepEqual(got, words.map((_, i) => i < 3));
  });

  it('writes the words that reached the program as a key script', async () => {
    const cases = [
      [[['p', 0x1c0d], ['p', 0x3c00], ['t', '2sin(3x+1)'], ['p', 0x1c0d], ['p', 0x3e00]],
        'Enter F2 "2sin(3x+1)" Enter F4'],
      [[['t', 'отчёт 1.txt']], '"отчёт 1.txt"'],
      [[['t', 'a"b\\c']], '"a\\"b\\\\c"'],
      [[['p', 0x3920]], 'Space'],
      [[['p', 0x3f00], ['w', 0x3920, 1500.4]], 'F5 wait:1500 Space'],
      [[['t', 'a'], ['w', 0x3920, 5]], '"a" wait:5 Space'],
      [[['t', 'ab'], ['w', 0x2e63, 20], ['t', 'd']], '"ab" wait:20 "cd"'],
      [[['p', 0x1011], ['p', 0x2d00], ['p', 0x1000], ['p', 0x5d00], ['p', 0x6700], ['p', 0x7100]],
        'Ctrl-Q Alt-X Alt-Q Shift-F10 Ctrl-F10 Alt-F10'],
      [[['p', 0x0f09], ['p', 0x4b00], ['p', 0x5300], ['p', 0x0e08], ['p', 0x011b]], 'Tab Left Del Backspace Esc'],
      [[['p', 0x7800], ['p', 0x0300], ['p', 0x071e]], 'Alt-1 Ctrl-2 Ctrl-6'],
      // Words no key of the script's keyboard gives come raw.
      [[['p', 0x0061], ['p', 0x0000], ['p', 0x1c0a]], '0x0061 0x0000 0x1C0A'],
      [[], ''],
    ];
    const got = await page.page.evaluate((cases) => cases.map(([items]) => {
      const typed = [];
      for (const [kind, what, wait] of items) {
        if (kind === 't') for (const ch of what) typed.push({ word: VellumarKeys.typedWord(ch), wait: null });
        else typed.push({ word: what, wait: kind === 'w' ? wait : null });
      }
      return VellumarKeys.keyScript(typed);
    }), cases);
    assert.deepEqual(got, cases.map(([, script]) => script));
  });
});

describe('keys typed before the program has loaded', () => {
  it('reach it once it has', async () => {
    const desktop = await runDesktop(binary, { seed: 3, keys: 'Enter' });
    const context = await session.browser.newContext();
    const slow = new ProgramPage(await context.newPage());
    slow.context = context;
    try {
      let release;
      const held = new Promise((done) => {
        release = done;
      });
      await slow.page.route(/\/vellumar\.[0-9a-f]+\.wasm$/, async (route) => {
        await held;
        await route.continue();
      });
      await slow.page.goto(`${session.origin}/?seed=3`);
      await slow.page.waitForFunction(() => window.VellumarHost);
      assert.equal(await slow.page.evaluate(() => !!(window.Module && Module.calledRun)), false,
        'the module is still on its way');
      await slow.page.keyboard.press('Enter');
      release();
      await slow.idle();
      const state = await slow.state();
      assert.deepEqual(state.typed.map(({ word, prevented }) => [word, prevented]), [[0x1c0d, false]]);
      assertSameScreen(await slow.screen(), desktop.screens.final, 'the about box closed by that Enter');
    } finally {
      await slow.close();
    }
  });
});
