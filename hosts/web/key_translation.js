// Browser key events to the key words of the PC BIOS keyboard service (scan code high, code page 866 character low).
(function (root) {
  'use strict';

  // Code points of the code page 866 bytes 80h..FFh, in byte order.
  const CP866_HIGH =
    'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп' +
    '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00A0';

  const CP866_BYTE = new Map();
  for (let i = 0; i < CP866_HIGH.length; ++i) CP866_BYTE.set(CP866_HIGH[i], 0x80 + i);

  // The byte a character has in code page 866, or null when it has none.
  function cp866Byte(ch) {
    const cp = ch.codePointAt(0);
    if (cp < 0x80) return cp;
    const byte = CP866_BYTE.get(ch);
    return byte === undefined ? null : byte;
  }

  // The keys that type characters: scan code, then what they type unshifted and shifted on a US
  // keyboard and on the standard Russian layout.
  const CHARACTER_KEYS = {
    Backquote: [0x29, '`~', 'ёЁ'],
    Digit1: [0x02, '1!', '1!'],
    Digit2: [0x03, '2@', '2"'],
    Digit3: [0x04, '3#', '3№'],
    Digit4: [0x05, '4$', '4;'],
    Digit5: [0x06, '5%', '5%'],
    Digit6: [0x07, '6^', '6:'],
    Digit7: [0x08, '7&', '7?'],
    Digit8: [0x09, '8*', '8*'],
    Digit9: [0x0a, '9(', '9('],
    Digit0: [0x0b, '0)', '0)'],
    Minus: [0x0c, '-_', '-_'],
    Equal: [0x0d, '=+', '=+'],
    KeyQ: [0x10, 'qQ', 'йЙ'],
    KeyW: [0x11, 'wW', 'цЦ'],
    KeyE: [0x12, 'eE', 'уУ'],
    KeyR: [0x13, 'rR', 'кК'],
    KeyT: [0x14, 'tT', 'еЕ'],
    KeyY: [0x15, 'yY', 'нН'],
    KeyU: [0x16, 'uU', 'гГ'],
    KeyI: [0x17, 'iI', 'шШ'],
    KeyO: [0x18, 'oO', 'щЩ'],
    KeyP: [0x19, 'pP', 'зЗ'],
    BracketLeft: [0x1a, '[{', 'хХ'],
    BracketRight: [0x1b, ']}', 'ъЪ'],
    KeyA: [0x1e, 'aA', 'фФ'],
    KeyS: [0x1f, 'sS', 'ыЫ'],
    KeyD: [0x20, 'dD', 'вВ'],
    KeyF: [0x21, 'fF', 'аА'],
    KeyG: [0x22, 'gG', 'пП'],
    KeyH: [0x23, 'hH', 'рР'],
    KeyJ: [0x24, 'jJ', 'оО'],
    KeyK: [0x25, 'kK', 'лЛ'],
    KeyL: [0x26, 'lL', 'дД'],
    Semicolon: [0x27, ';:', 'жЖ'],
    Quote: [0x28, '\'"', 'эЭ'],
    Backslash: [0x2b, '\\|', '\\/'],
    KeyZ: [0x2c, 'zZ', 'яЯ'],
    KeyX: [0x2d, 'xX', 'чЧ'],
    KeyC: [0x2e, 'cC', 'сС'],
    KeyV: [0x2f, 'vV', 'мМ'],
    KeyB: [0x30, 'bB', 'иИ'],
    KeyN: [0x31, 'nN', 'тТ'],
    KeyM: [0x32, 'mM', 'ьЬ'],
    Comma: [0x33, ',<', 'бБ'],
    Period: [0x34, '.>', 'юЮ'],
    Slash: [0x35, '/?', '.,'],
    IntlBackslash: [0x56, '\\|', '\\/'],
  };

  // Function keys F1..F10: the scan codes plain, with Shift, with Ctrl and with Alt.
  const kF1 = 0x3b;
  const kShiftF1 = 0x54;
  const kCtrlF1 = 0x5e;
  const kAltF1 = 0x68;

  // The cursor block, grey or on the numeric pad: plain word and the Ctrl word (null where the
  // standard service gives none).
  const NAVIGATION = {
    Home: [0x4700, 0x7700],
    ArrowUp: [0x4800, null],
    PageUp: [0x4900, 0x8400],
    ArrowLeft: [0x4b00, 0x7300],
    ArrowRight: [0x4d00, 0x7400],
    End: [0x4f00, 0x7500],
    ArrowDown: [0x5000, null],
    PageDown: [0x5100, 0x7600],
    Insert: [0x5200, null],
    Delete: [0x5300, null],
  };

  // Keys of the numeric pad: scan code, the digit it enters in an Alt code, and its Ctrl word.
  const NUMPAD = {
    Numpad7: [0x47, 7, 0x7700],
    Numpad8: [0x48, 8, null],
    Numpad9: [0x49, 9, 0x8400],
    Numpad4: [0x4b, 4, 0x7300],
    Numpad5: [0x4c, 5, null],
    Numpad6: [0x4d, 6, 0x7400],
    Numpad1: [0x4f, 1, 0x7500],
    Numpad2: [0x50, 2, null],
    Numpad3: [0x51, 3, 0x7600],
    Numpad0: [0x52, 0, null],
    NumpadDecimal: [0x53, null, null],
  };

  // Grey keys of the numeric pad with fixed words: plain (also with Shift) and with Ctrl.
  const NUMPAD_FIXED = {
    NumpadMultiply: [0x372a, 0x7200],
    NumpadSubtract: [0x4a2d, null],
    NumpadAdd: [0x4e2b, null],
  };

  // Ctrl with keys other than letters: only these give a word.
  const CTRL_WORDS = {
    Digit2: 0x0300,
    Digit6: 0x071e,
    Minus: 0x0c1f,
    BracketLeft: 0x1a1b,
    BracketRight: 0x1b1d,
    Backslash: 0x2b1c,
  };

  const MODIFIER_CODES = new Set([
    'ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
    'MetaLeft', 'MetaRight', 'OSLeft', 'OSRight', 'CapsLock', 'NumLock', 'ScrollLock',
    'AltGraph', 'Fn', 'FnLock', 'Hyper', 'Super',
  ]);
  const MODIFIER_KEYS = new Set([
    'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock', 'ScrollLock',
    'Fn', 'FnLock', 'Hyper', 'Super', 'Symbol', 'SymbolLock',
  ]);

  // The one character an event's key value stands for, or null ("Enter", "Dead", ...).
  function singleCharacter(key) {
    if (typeof key !== 'string' || key.length === 0) return null;
    const cp = key.codePointAt(0);
    return key.length === (cp > 0xffff ? 2 : 1) ? key : null;
  }

  function functionKeyNumber(code) {
    const m = /^F([1-9]|1[0-2])$/.exec(code);
    return m ? Number(m[1]) : 0;
  }

  // A typed character with its key's scan code; one that code page 866 lacks types byte 0.
  function characterWord(scan, ch) {
    return (scan << 8) | (cp866Byte(ch) ?? 0);
  }

  function hasAltGraph(e) {
    return e.altGraph === true ||
      (typeof e.getModifierState === 'function' && e.getModifierState('AltGraph'));
  }

  // The key word for a keydown event, or null when the key gives none: modifier keys alone,
  // F11 and F12, and combinations that exist only on the enhanced keyboard. `e` needs code, key,
  // shiftKey, ctrlKey and altKey; AltGr is seen through getModifierState when the event has it,
  // or an altGraph field. Alt wins over Ctrl, and Ctrl over Shift, as in the BIOS.
  function translateKeyEvent(e) {
    const code = e.code || '';
    const key = e.key;
    if (MODIFIER_CODES.has(code) || MODIFIER_KEYS.has(key)) return null;
    const ch = singleCharacter(key);
    // AltGr types a character of the layout; it is not Ctrl or Alt for the program.
    const altGraph = hasAltGraph(e) && ch !== null;
    const ctrl = !!e.ctrlKey && !altGraph;
    const alt = !!e.altKey && !altGraph;
    const shift = !!e.shiftKey;

    // Ctrl-Break: the BIOS queues the word 0, which the peek service cannot tell from no key.
    if (code === 'Pause') return ctrl ? 0 : null;

    const fn = functionKeyNumber(code);
    if (fn) {
      // Kept as the DOS version did it: the standard keyboard service never delivers F11 and F12.
      if (fn > 10) return null;
      const base = alt ? kAltF1 : ctrl ? kCtrlF1 : shift ? kShiftF1 : kF1;
      return (base + fn - 1) << 8;
    }

    if (NUMPAD[code]) {
      // With Num Lock on the pad types its digits; off, it is the cursor block.
      const [scan, , ctrlWord] = NUMPAD[code];
      if (alt) return null;  // an Alt code digit (see KeyTranslator) or nothing
      if (ctrl) return ctrlWord;
      if (ch !== null) return characterWord(scan, ch);
      return scan === 0x4c ? null : scan << 8;
    }
    if (NAVIGATION[code]) return navigationWord(code, ctrl, alt);
    if (NUMPAD_FIXED[code]) {
      const [plain, withCtrl] = NUMPAD_FIXED[code];
      return alt ? null : ctrl ? withCtrl : plain;
    }
    if (code === 'NumpadDivide') return alt || ctrl || ch === null ? null : characterWord(0x35, ch);

    switch (code) {
      case 'Enter':
      case 'NumpadEnter':
        return alt ? null : ctrl ? 0x1c0a : 0x1c0d;
      case 'Escape':
        return alt ? null : 0x011b;
      case 'Backspace':
        return alt ? null : ctrl ? 0x0e7f : 0x0e08;
      case 'Tab':
        return ctrl || alt ? null : shift ? 0x0f00 : 0x0f09;
      case 'Space':
        return 0x3920;
      default:
        break;
    }

    const entry = CHARACTER_KEYS[code];
    if (entry) {
      const scan = entry[0];
      if (alt) return altWord(code, scan);
      if (ctrl) return ctrlWord(code, scan, ch);
      return ch === null ? null : characterWord(scan, ch);
    }

    // A character from no key of the standard keyboard (a virtual keyboard, an input method):
    // entered by its code, without a scan code.
    if (code === '' && ch !== null && !ctrl && !alt) return cp866Byte(ch) ?? 0;
    return null;
  }

  function navigationWord(name, ctrl, alt) {
    if (alt) return null;
    const [plain, withCtrl] = NAVIGATION[name];
    return ctrl ? withCtrl : plain;
  }

  function altWord(code, scan) {
    if (/^Key[A-Z]$/.test(code)) return scan << 8;
    const digit = /^Digit([0-9])$/.exec(code);
    if (digit) return (0x78 + ((Number(digit[1]) + 9) % 10)) << 8;  // Alt-1 7800h .. Alt-0 8100h
    if (code === 'Minus') return 0x8200;
    if (code === 'Equal') return 0x8300;
    return null;
  }

  function ctrlWord(code, scan, ch) {
    if (/^Key[A-Z]$/.test(code)) {
      // The letter the layout puts on this key when it is a Latin one, else the key's US letter
      // (a Russian layout: Ctrl with the key of Й is Ctrl-Q).
      const letter = ch !== null && /^[a-z]$/i.test(ch) ? ch : code.slice(3);
      return (scan << 8) | (letter.toUpperCase().charCodeAt(0) - 0x40);
    }
    return CTRL_WORDS[code] ?? null;
  }

  // The words the program compares at its key waits: the main loop's commands, the windows' and
  // dialogs' keys and the three quit keys.
  const PROGRAM_WORDS = new Set([
    0x1c0d, 0x011b, 0x3920, 0x0e08, 0x4b00, 0x4d00,  // Enter Esc Space Backspace Left Right
    0x3b00, 0x3c00, 0x3d00, 0x3e00, 0x3f00, 0x4400,  // F1..F5 F10
    0x1011, 0x2d00,                                  // Ctrl-Q Alt-X
  ]);

  // Whether the browser's own action of a key must not fire, while the program runs: the words
  // of the program's keyboard table, and the characters that its text input takes (without
  // Ctrl or Alt). Everything else is the browser's: F11, F12, Ctrl-L, Ctrl-Shift-I, Alt-D,
  // Ctrl-Minus, Alt-Left, Tab. Which of the program's waits takes a key is settled only when it
  // reads it, possibly long after the event (type-ahead), so the table is taken whole.
  function shouldPreventDefault(e, word) {
    if (word === null || word === undefined) return false;
    if (PROGRAM_WORDS.has(word)) return true;
    const altGraph = hasAltGraph(e);
    if ((e.ctrlKey || e.altKey) && !altGraph) return false;
    const character = word & 0xff;
    return character >= 0x20 && character !== 0x7f;
  }

  // The word that typing a character gives, as a key script's text types it: the US keyboard's
  // key for ASCII, the Russian layout's for Cyrillic, scan code 0 for other code page 866
  // characters; null for a character outside code page 866.
  const TYPED_BY = new Map();
  for (const [, [scan, us, russian]] of Object.entries(CHARACTER_KEYS)) {
    for (const ch of us) if (!TYPED_BY.has(ch)) TYPED_BY.set(ch, scan);
    for (const ch of russian) if (ch.codePointAt(0) >= 0x80 && !TYPED_BY.has(ch)) TYPED_BY.set(ch, scan);
  }
  TYPED_BY.set(' ', 0x39);
  function typedWord(ch) {
    const byte = cp866Byte(ch);
    if (byte === null) return null;
    return ((TYPED_BY.get(ch) ?? 0) << 8) | byte;
  }

  const SCRIPT_NAMES = new Map([
    [0x1c0d, 'Enter'], [0x011b, 'Esc'], [0x3920, 'Space'], [0x0e08, 'Backspace'], [0x0f09, 'Tab'],
    [0x4b00, 'Left'], [0x4d00, 'Right'], [0x4800, 'Up'], [0x5000, 'Down'], [0x4700, 'Home'],
    [0x4f00, 'End'], [0x4900, 'PgUp'], [0x5100, 'PgDn'], [0x5200, 'Ins'], [0x5300, 'Del'],
  ]);
  for (let f = 1; f <= 10; ++f) {
    SCRIPT_NAMES.set((kF1 + f - 1) << 8, `F${f}`);
    SCRIPT_NAMES.set((kShiftF1 + f - 1) << 8, `Shift-F${f}`);
    SCRIPT_NAMES.set((kCtrlF1 + f - 1) << 8, `Ctrl-F${f}`);
    SCRIPT_NAMES.set((kAltF1 + f - 1) << 8, `Alt-F${f}`);
  }
  for (const [code, [scan]] of Object.entries(CHARACTER_KEYS)) {
    if (!/^Key[A-Z]$/.test(code)) continue;
    const letter = code.slice(3);
    SCRIPT_NAMES.set((scan << 8) | (letter.charCodeAt(0) - 0x40), `Ctrl-${letter}`);
    SCRIPT_NAMES.set(scan << 8, `Alt-${letter}`);
  }

  // The characters a word stands for in a key script's text, or null when it is not a typed
  // character that reads back as the same word.
  function scriptCharacter(word) {
    const byte = word & 0xff;
    if (byte < 0x20 || byte === 0x7f) return null;
    const ch = byte < 0x80 ? String.fromCharCode(byte) : CP866_HIGH[byte - 0x80];
    if (typedWord(ch) !== word) return null;
    return ch === '"' || ch === '\\' ? '\\' + ch : ch;
  }

  // A key script (the headless program's language) for words as they reached the program:
  // [{word, wait}], wait in milliseconds after the previous word was read, or null for a word
  // typed when the program was waiting for it. Runs of typed characters become one text; words
  // that no key of the script's keyboard gives are written raw (0xHHHH).
  function keyScript(typed) {
    const tokens = [];
    let text = null;
    const endText = () => {
      if (text !== null) tokens.push(`"${text}"`);
      text = null;
    };
    for (const { word, wait } of typed) {
      if (wait !== null && wait !== undefined) {
        endText();
        tokens.push(`wait:${Math.max(0, Math.round(wait))}`);
      }
      // A space joins a text that is being typed; alone it is "Space".
      const joins = !SCRIPT_NAMES.has(word) || (word === 0x3920 && text !== null && wait === null);
      const ch = joins ? scriptCharacter(word) : null;
      if (ch !== null) {
        text = (text ?? '') + ch;
        continue;
      }
      endText();
      tokens.push(SCRIPT_NAMES.get(word) ?? `0x${word.toString(16).padStart(4, '0')}`);
    }
    endText();
    return tokens.join(' ');
  }

  // The translation with its one piece of memory: Alt held with digits of the numeric pad
  // enters a character by its code, given when Alt is let go (code 0 gives nothing), as on the PC.
  class KeyTranslator {
    constructor() {
      this.altCode = null;
    }

    // The word of a keydown, or null.
    keyDown(e) {
      const code = e.code || '';
      const isAlt = code === 'AltLeft' || code === 'AltRight';
      if (e.altKey && !e.ctrlKey && !hasAltGraph(e) && NUMPAD[code] && NUMPAD[code][1] !== null) {
        if (!e.repeat) this.altCode = ((this.altCode ?? 0) * 10 + NUMPAD[code][1]) & 0xff;
        return null;
      }
      if (!isAlt) this.altCode = null;
      return translateKeyEvent(e);
    }

    // The word of a keyup (only the end of an Alt code gives one), or null.
    keyUp(e) {
      const code = e.code || '';
      if ((code === 'AltLeft' || code === 'AltRight') && this.altCode !== null) {
        const entered = this.altCode;
        this.altCode = null;
        return entered === 0 ? null : entered;
      }
      return null;
    }
  }

  const api = {
    translateKeyEvent, shouldPreventDefault, cp866Byte, typedWord, keyScript, KeyTranslator,
    PROGRAM_WORDS,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  root.VellumarKeys = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
