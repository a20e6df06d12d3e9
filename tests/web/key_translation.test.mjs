// The page's key translation: (key place, key value, modifiers) to BIOS key words, as a table.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';

const require = createRequire(import.meta.url);
const { translateKeyEvent, shouldPreventDefault, KeyTranslator, typedWord, keyScript } =
  require('../../hosts/web/key_translation.js');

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
  // Modifier keys alone type nothing.
  ['ShiftLeft', 'Shift', 's', null],
  ['ControlRight', 'Control', 'c', null],
  ['AltLeft', 'Alt', 'a', null],
  ['CapsLock', 'CapsLock', '', null],
  ['MetaLeft', 'Meta', '', null],
  // Characters from no key (virtual keyboards, input methods): entered by code, no scan code.
  ['', 'x', '', 0x0078],
  ['', 'ф', '', 0x00e4],
  ['', 'Unidentified', '', null],
  ['IntlRo', '\\', '', null],  // not a key of the standard keyboard
  // Ctrl-Break queues the word 0.
  ['Pause', 'Cancel', 'c', 0x0000],
  ['Pause', 'Pause', '', null],
];

function event(code, key, modifiers, repeat = false) {
  return {
    code, key, repeat,
    shiftKey: modifiers.includes('s'),
    ctrlKey: modifiers.includes('c') || modifiers.includes('g'),
    altKey: modifiers.includes('a') || modifiers.includes('g'),
    getModifierState: (name) => name === 'AltGraph' && modifiers.includes('g'),
  };
}

const hex = (w) => (w === null ? 'none' : w.toString(16).padStart(4, '0'));

describe('key translation', () => {
  it('gives the word of the BIOS service for each key', () => {
    const wrong = [];
    for (const [code, key, modifiers, word] of CASES) {
      const got = translateKeyEvent(event(code, key, modifiers));
      if (got !== word) wrong.push(`${modifiers}+${code} "${key}": ${hex(got)} instead of ${hex(word)}`);
    }
    assert.deepEqual(wrong, []);
  });

  it('keeps the browser only from the keys the program reads', () => {
    const cases = [
      // [code, key, modifiers, should the browser's action be stopped]
      // The program's keyboard table.
      ['F1', 'F1', '', true],
      ['F3', 'F3', '', true],
      ['F5', 'F5', '', true],
      ['F10', 'F10', '', true],
      ['Enter', 'Enter', '', true],
      ['Escape', 'Escape', '', true],
      ['Backspace', 'Backspace', '', true],
      ['Space', ' ', '', true],
      ['ArrowLeft', 'ArrowLeft', '', true],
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
      ['KeyL', 'l', 'c', false],
      ['KeyI', 'I', 'cs', false],
      ['KeyF', 'f', 'c', false],
      ['KeyP', 'p', 'c', false],
      ['Minus', '-', 'c', false],
      ['KeyD', 'd', 'a', false],
      ['ArrowLeft', 'ArrowLeft', 'a', false],
      ['Comma', ',', 'a', false],
      ['Tab', 'Tab', '', false],
      ['F1', 'F1', 's', false],
      ['F4', 'F4', 'a', false],
      ['Enter', 'Enter', 'c', false],
      ['KeyE', '€', 'g', false],
      ['ShiftLeft', 'Shift', 's', false],
      ['Digit1', '1', 'c', false],
      ['ControlLeft', 'Control', 'c', false],
    ];
    const wrong = [];
    for (const [code, key, modifiers, stop] of cases) {
      const e = event(code, key, modifiers);
      if (shouldPreventDefault(e, translateKeyEvent(e)) !== stop) wrong.push(`${modifiers}+${code} "${key}"`);
    }
    assert.deepEqual(wrong, []);
  });

  it('gives the word again for every auto-repeat of a held key', () => {
    const translator = new KeyTranslator();
    const held = [event('F3', 'F3', ''), event('F3', 'F3', '', true), event('F3', 'F3', '', true)];
    assert.deepEqual(held.map((e) => translator.keyDown(e)), [0x3d00, 0x3d00, 0x3d00]);
    assert.equal(translator.keyDown(event('KeyA', 'a', '', true)), 0x1e61);
  });

  it('enters a character by its code with Alt and the numeric pad', () => {
    // [keys as "down:CODE" / "up:CODE", with Alt held from its down to its up, and the words]
    const cases = [
      [['down:AltLeft', 'down:Numpad1', 'down:Numpad6', 'down:Numpad0', 'up:AltLeft'], [0xa0]],
      [['down:AltLeft', 'down:Numpad2', 'down:Numpad5', 'down:Numpad7', 'up:AltLeft'], [0x01]],
      [['down:AltLeft', 'down:Numpad0', 'up:AltLeft'], []],
      [['down:AltLeft', 'down:Numpad6', 'down:Numpad6', 'repeat:Numpad6', 'up:AltRight'], [0x42]],
      [['down:AltLeft', 'down:Numpad6', 'down:KeyX', 'up:AltLeft'], [0x2d00]],
      [['down:AltLeft', 'up:AltLeft'], []],
    ];
    for (const [keys, words] of cases) {
      const translator = new KeyTranslator();
      const got = [];
      let altHeld = false;
      for (const item of keys) {
        const [kind, code] = item.split(':');
        if (code.startsWith('Alt')) altHeld = kind !== 'up';
        const e = event(code, code.startsWith('Alt') ? 'Alt' : code === 'KeyX' ? 'x' : code.slice(-1),
          altHeld ? 'a' : '', kind === 'repeat');
        const word = kind === 'up' ? translator.keyUp(e) : translator.keyDown(e);
        if (word !== null) got.push(word);
      }
      assert.deepEqual(got, words, keys.join(' '));
    }
  });
});

describe('typed text and key scripts', () => {
  it('types a character as the key that types it in a key script', () => {
    const cases = [
      ['a', 0x1e61], ['A', 0x1e41], ['2', 0x0332], ['(', 0x0a28], [' ', 0x3920], ['.', 0x342e],
      ['"', 0x2822], ['\\', 0x2b5c], ['ф', 0x1ee4], ['Ф', 0x1e94], ['ё', 0x29f1], ['№', 0x04fc],
      ['ю', 0x34ee], ['°', 0x00f8], ['€', null], ['😀', null],
    ];
    const wrong = cases.filter(([ch, word]) => typedWord(ch) !== word)
      .map(([ch, word]) => `${ch}: ${typedWord(ch)?.toString(16)} instead of ${word?.toString(16)}`);
    assert.deepEqual(wrong, []);
  });

  it('writes the words that reached the program as a key script', () => {
    const plain = (...words) => words.map((word) => ({ word, wait: null }));
    const text = (s) => plain(...[...s].map(typedWord));
    const cases = [
      [[...plain(0x1c0d, 0x3c00), ...text('2sin(3x+1)'), ...plain(0x1c0d, 0x3e00)],
        'Enter F2 "2sin(3x+1)" Enter F4'],
      [text('отчёт 1.txt'), '"отчёт 1.txt"'],
      [text('a"b\\c'), '"a\\"b\\\\c"'],
      [plain(0x3920), 'Space'],
      [[...plain(0x3f00), { word: 0x3920, wait: 1500.4 }], 'F5 wait:1500 Space'],
      [[...text('a'), { word: 0x3920, wait: 5 }], '"a" wait:5 Space'],
      [[...text('ab'), { word: typedWord('c'), wait: 20 }, ...text('d')], '"ab" wait:20 "cd"'],
      [plain(0x1011, 0x2d00, 0x1000, 0x5d00, 0x6700, 0x7100), 'Ctrl-Q Alt-X Alt-Q Shift-F10 Ctrl-F10 Alt-F10'],
      [plain(0x0f09, 0x4b00, 0x5300, 0x0e08, 0x011b), 'Tab Left Del Backspace Esc'],
      // Words no key of the script's keyboard gives come raw.
      [plain(0x0061, 0x0000, 0x1c0a), '0x0061 0x0000 0x1c0a'],
      [[], ''],
    ];
    for (const [typed, script] of cases) assert.equal(keyScript(typed), script);
  });
});
