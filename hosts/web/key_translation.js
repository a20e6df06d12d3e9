// The browser's keys as the keys of the standard PC keyboard; the program's module says what each gives.
(function (root) {
  'use strict';

  // A key's place is its scan code on the standard keyboard. The numeric pad's keys are marked,
  // for only they enter Alt codes, not the grey twins that give the same words.
  const KEYPAD = 0x100;
  // A character that came with no key at all (a virtual keyboard, an input method).
  const WITHOUT_KEY = 0x200;

  // The places of the browser's KeyboardEvent.code values. Codes not here are keys the standard
  // keyboard lacks (F11, F12, the Windows keys, ...).
  const PLACES = new Map([
    ['Escape', 0x01], ['Digit1', 0x02], ['Digit2', 0x03], ['Digit3', 0x04], ['Digit4', 0x05],
    ['Digit5', 0x06], ['Digit6', 0x07], ['Digit7', 0x08], ['Digit8', 0x09], ['Digit9', 0x0a],
    ['Digit0', 0x0b], ['Minus', 0x0c], ['Equal', 0x0d], ['Backspace', 0x0e], ['Tab', 0x0f],
    ['KeyQ', 0x10], ['KeyW', 0x11], ['KeyE', 0x12], ['KeyR', 0x13], ['KeyT', 0x14],
    ['KeyY', 0x15], ['KeyU', 0x16], ['KeyI', 0x17], ['KeyO', 0x18], ['KeyP', 0x19],
    ['BracketLeft', 0x1a], ['BracketRight', 0x1b], ['Enter', 0x1c],
    ['ControlLeft', 0x1d], ['ControlRight', 0x1d],
    ['KeyA', 0x1e], ['KeyS', 0x1f], ['KeyD', 0x20], ['KeyF', 0x21], ['KeyG', 0x22],
    ['KeyH', 0x23], ['KeyJ', 0x24], ['KeyK', 0x25], ['KeyL', 0x26], ['Semicolon', 0x27],
    ['Quote', 0x28], ['Backquote', 0x29], ['ShiftLeft', 0x2a], ['Backslash', 0x2b],
    ['KeyZ', 0x2c], ['KeyX', 0x2d], ['KeyC', 0x2e], ['KeyV', 0x2f], ['KeyB', 0x30],
    ['KeyN', 0x31], ['KeyM', 0x32], ['Comma', 0x33], ['Period', 0x34], ['Slash', 0x35],
    ['ShiftRight', 0x36], ['NumpadMultiply', KEYPAD | 0x37], ['AltLeft', 0x38], ['AltRight', 0x38],
    ['Space', 0x39], ['CapsLock', 0x3a],
    ['F1', 0x3b], ['F2', 0x3c], ['F3', 0x3d], ['F4', 0x3e], ['F5', 0x3f],
    ['F6', 0x40], ['F7', 0x41], ['F8', 0x42], ['F9', 0x43], ['F10', 0x44],
    ['NumLock', 0x45],
    // Ctrl with Pause is Break; Scroll Lock itself stays a lock key that gives nothing.
    ['Pause', 0x46],
    ['Home', 0x47], ['Numpad7', KEYPAD | 0x47], ['ArrowUp', 0x48], ['Numpad8', KEYPAD | 0x48],
    ['PageUp', 0x49], ['Numpad9', KEYPAD | 0x49], ['NumpadSubtract', KEYPAD | 0x4a],
    ['ArrowLeft', 0x4b], ['Numpad4', KEYPAD | 0x4b], ['Numpad5', KEYPAD | 0x4c],
    ['ArrowRight', 0x4d], ['Numpad6', KEYPAD | 0x4d], ['NumpadAdd', KEYPAD | 0x4e],
    ['End', 0x4f], ['Numpad1', KEYPAD | 0x4f], ['ArrowDown', 0x50], ['Numpad2', KEYPAD | 0x50],
    ['PageDown', 0x51], ['Numpad3', KEYPAD | 0x51], ['Insert', 0x52], ['Numpad0', KEYPAD | 0x52],
    ['Delete', 0x53], ['NumpadDecimal', KEYPAD | 0x53],
    ['NumpadEnter', KEYPAD | 0x1c], ['NumpadDivide', KEYPAD | 0x35],
    // The extra key of European keyboards, between the left Shift and Z.
    ['IntlBackslash', 0x56],
  ]);
  const ALT_PLACE = PLACES.get('AltLeft');

  // Keys that a phone's keyboard sends without a place, by their key values.
  const PLACES_OF_NAMED_KEYS = new Map([['Enter', 0x1c], ['Escape', 0x01], ['Backspace', 0x0e]]);

  // Key values of modifier keys, which give no word wherever the layout puts them.
  const MODIFIER_KEYS = new Set([
    'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock', 'ScrollLock',
    'Fn', 'FnLock', 'Hyper', 'Super', 'Symbol', 'SymbolLock',
  ]);

  // The modifiers and the rest of an event's state, as the module takes them.
  const SHIFT = 1;
  const CTRL = 2;
  const ALT = 4;
  const ALT_GRAPH = 8;
  const REPEAT = 16;

  // The one character an event's key value stands for, or null ("Enter", "Dead", ...).
  function singleCharacter(key) {
    if (typeof key !== 'string' || key.length === 0) return null;
    const cp = key.codePointAt(0);
    return key.length === (cp > 0xffff ? 2 : 1) ? key : null;
  }

  function hasAltGraph(e) {
    return e.altGraph === true ||
      (typeof e.getModifierState === 'function' && e.getModifierState('AltGraph'));
  }

  function placeOf(e) {
    const code = e.code || '';
    if (code === '') return WITHOUT_KEY;
    const place = PLACES.get(code) ?? 0;
    return MODIFIER_KEYS.has(e.key) && place !== ALT_PLACE ? 0 : place;
  }

  function stateOf(e) {
    return (e.shiftKey ? SHIFT : 0) | (e.ctrlKey ? CTRL : 0) | (e.altKey ? ALT : 0) |
      (hasAltGraph(e) ? ALT_GRAPH : 0) | (e.repeat ? REPEAT : 0);
  }

  function characterOf(e) {
    const ch = singleCharacter(e.key);
    return ch === null ? 0 : ch.codePointAt(0);
  }

  // The module's exports, once its run-time is up.
  let exported = null;
  function keys() {
    if (exported !== null) return exported;
    const m = root.Module;
    exported = {
      newTranslator: m._vellumar_keys_new,
      keyDown: m._vellumar_keys_down,
      keyUp: m._vellumar_keys_up,
      word: m._vellumar_key_word,
      typed: m._vellumar_key_typed,
      prevents: m._vellumar_key_prevents_default,
      quits: m._vellumar_key_quits,
      // Not through ccall, which waits for the program when it is suspended in a pause.
      token: (w) => m.UTF8ToString(m._vellumar_key_script_token(w)),
      text: (w) => m.UTF8ToString(m._vellumar_key_script_text(w)),
    };
    return exported;
  }

  function ready() {
    return !!(root.Module && root.Module.calledRun);
  }

  const late = [];
  // Runs `use` now if the module is up, else once it is, in the order asked; `use` learns
  // whether it runs late (the event's own moment, and its default action, have passed).
  function whenReady(use) {
    if (ready() && late.length === 0) {
      use(false);
      return;
    }
    late.push(use);
    const m = root.Module;
    if (late.length > 1 || !m) return;
    const before = m.onRuntimeInitialized;
    m.onRuntimeInitialized = () => {
      if (before) before();
      while (late.length) late.shift()(true);
    };
  }

  const word = (w) => (w < 0 ? null : w);

  // The word for a keydown event, or null when the key gives none (modifier keys alone, F11 and
  // F12, combinations that exist only on the enhanced keyboard). `e` needs code, key, shiftKey,
  // ctrlKey and altKey; AltGr is seen through getModifierState when the event has it, or an
  // altGraph field.
  function translateKeyEvent(e) {
    return word(keys().word(placeOf(e), stateOf(e), characterOf(e)));
  }

  // The word of a key that came without a place, known by its key value alone, or null.
  function namedKeyWord(e) {
    const place = PLACES_OF_NAMED_KEYS.get(e.key);
    return place === undefined ? null : word(keys().word(place, 0, 0));
  }

  // Whether the browser's own action of a key must not fire while the program runs.
  function shouldPreventDefault(e, w) {
    if (w === null || w === undefined) return false;
    return keys().prevents(w, stateOf(e)) !== 0;
  }

  // The word typed by a character of the page's text field, or null when code page 866 lacks it.
  function typedWord(ch) {
    return word(keys().typed(ch.codePointAt(0)));
  }

  function isQuitKey(w) {
    return keys().quits(w) !== 0;
  }

  // A key script (the headless program's language) for words as they reached the program:
  // [{word, wait}], wait in milliseconds after the previous word was read, or null for a word
  // typed when the program was waiting for it. Runs of typed characters become one text.
  function keyScript(typed) {
    const tokens = [];
    let text = null;
    const endText = () => {
      if (text !== null) tokens.push(`"${text}"`);
      text = null;
    };
    for (const { word: w, wait } of typed) {
      if (wait !== null && wait !== undefined) {
        endText();
        tokens.push(`wait:${Math.max(0, Math.round(wait))}`);
      }
      const token = keys().token(w);
      const inText = keys().text(w);
      // A word with a name of its own (Space) joins a text only while one is being typed.
      if (inText !== '' && (token.startsWith('"') || (text !== null && wait === null))) {
        text = (text ?? '') + inText;
        continue;
      }
      endText();
      tokens.push(token);
    }
    endText();
    return tokens.join(' ');
  }

  // The translation with its memory (the Alt code being typed), kept in the module.
  class KeyTranslator {
    constructor() {
      this.handle = null;
    }

    translator() {
      if (this.handle === null) this.handle = keys().newTranslator();
      return this.handle;
    }

    // The word of a keydown, or null.
    keyDown(e) {
      return word(keys().keyDown(this.translator(), placeOf(e), stateOf(e), characterOf(e)));
    }

    // The word of a keyup (only the end of an Alt code gives one), or null.
    keyUp(e) {
      return word(keys().keyUp(this.translator(), placeOf(e)));
    }
  }

  const api = {
    translateKeyEvent, namedKeyWord, shouldPreventDefault, typedWord, isQuitKey, keyScript,
    KeyTranslator, whenReady, PLACES,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  root.VellumarKeys = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
