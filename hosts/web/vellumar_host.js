// The page's side of the web host: the canvas, the console lines, the speaker, the keys and the report downloads.
(function () {
  'use strict';

  // The standard 16-colour palette, as the canvas shows it.
  const PALETTE = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  const WIDTH = 640;
  const HEIGHT = 480;
  // The speaker is loud as a square wave; a quiet level is enough.
  const SPEAKER_GAIN = 0.08;

  function cssColour(rgb) {
    return '#' + rgb.toString(16).padStart(6, '0');
  }

  // What the page knows about the run; the browser test reads it too.
  const state = {
    keys: [],            // typed key words the program has not taken yet
    blocked: false,      // the program waits for a key and has none
    presents: 0,
    firstFrameMs: null,  // performance.now() of the first frame that showed the program's screen
    graphics: false,
    console: [],         // the console lines as written (UTF-8)
    consoleTimes: {},    // performance.now() when each line was first written
    files: [],           // files offered for download: {name, size}
    tones: [],           // [performance.now(), hz], hz 0 for silence
    typed: [],           // the last key events: {code, key, word, prevented}
    exitStatus: null,
  };

  let canvas = null;
  let context = null;
  let image = null;
  let image32 = null;
  let consoleBox = null;
  let helpLine = null;
  let consoleColour = PALETTE[7];
  const palette32 = new Uint32Array(16);

  function setUpPage() {
    canvas = document.getElementById('screen');
    consoleBox = document.getElementById('console');
    helpLine = document.getElementById('help');
    context = canvas.getContext('2d', { alpha: false });
    if (context) {
      image = context.createImageData(WIDTH, HEIGHT);
      image32 = new Uint32Array(image.data.buffer);
    } else {
      // The program runs on without a picture, as it would without a graphics mode.
      addConsoleLine('This browser cannot draw on a canvas: the screen stays empty.', PALETTE[12]);
    }
    // ImageData is RGBA in memory; on little-endian machines a 32-bit word reads ABGR.
    const little = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
    PALETTE.forEach((rgb, i) => {
      const r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
      palette32[i] = little ? ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0
                            : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
    });
    fitCanvas();
    window.addEventListener('resize', fitCanvas);
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('keyup', onKeyUp);
  }

  // Whole multiples of 640x480 device pixels only, so that every pixel stays a sharp square.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const reserved = (consoleBox ? consoleBox.offsetHeight : 0) + (helpLine ? helpLine.offsetHeight : 0) + 32;
    const across = Math.floor((window.innerWidth - 16) * ratio / WIDTH);
    const down = Math.floor((window.innerHeight - reserved) * ratio / HEIGHT);
    const scale = Math.max(1, Math.min(across, down));
    canvas.style.width = (WIDTH * scale / ratio) + 'px';
    canvas.style.height = (HEIGHT * scale / ratio) + 'px';
  }

  // The speaker: one square-wave oscillator that sounds while a tone is on. Browsers let a page
  // start sound only after the user has done something, so it is set up on the first key.
  let audio = null;
  let oscillator = null;
  let gain = null;
  let toneHz = 0;

  function startAudio() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    if (!audio) {
      try {
        audio = new AudioContextClass();
      } catch (e) {
        return;
      }
      gain = audio.createGain();
      gain.gain.value = 0;
      gain.connect(audio.destination);
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.connect(gain);
      oscillator.start();
      applyTone();
    }
    if (audio.state === 'suspended') audio.resume();
  }

  function applyTone() {
    if (!audio) return;
    const at = audio.currentTime;
    if (toneHz > 0) oscillator.frequency.setValueAtTime(Math.min(toneHz, audio.sampleRate / 2), at);
    gain.gain.setValueAtTime(toneHz > 0 ? SPEAKER_GAIN : 0, at);
  }

  const TYPED_KEPT = 64;
  const translator = new VellumarKeys.KeyTranslator();

  function typeWord(e, word, prevented) {
    state.typed.push({ code: e.code, key: e.key, word, prevented });
    if (state.typed.length > TYPED_KEPT) state.typed.shift();
    if (word !== null && state.exitStatus === null) state.keys.push(word);
  }

  function onKeyDown(e) {
    startAudio();
    const word = translator.keyDown(e);
    const prevented = VellumarKeys.shouldPreventDefault(e, word);
    if (prevented) e.preventDefault();
    typeWord(e, word, prevented);
  }

  function onKeyUp(e) {
    const word = translator.keyUp(e);
    if (word === null) return;
    // The end of an Alt code: keep the browser from taking the Alt for its menu.
    e.preventDefault();
    typeWord(e, word, true);
  }

  function addConsoleLine(text, colour) {
    state.console.push(text);
    if (!(text in state.consoleTimes)) state.consoleTimes[text] = performance.now();
    if (!consoleBox) return;
    const line = document.createElement('div');
    line.textContent = text.length ? text : '\u00a0';
    line.style.color = cssColour(colour);
    consoleBox.appendChild(line);
  }

  // Called by the program (web_host.cpp).
  const host = {
    state,

    takeKey() {
      return state.keys.length ? state.keys.shift() : -1;
    },

    present(pixels) {
      if (!context) return;
      for (let i = 0; i < pixels.length; ++i) image32[i] = palette32[pixels[i] & 15];
      context.putImageData(image, 0, 0);
      state.presents += 1;
      if (state.firstFrameMs === null && state.graphics) {
        // The frame is on the screen once the browser has drawn the next one.
        requestAnimationFrame(() => {
          if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
        });
      }
    },

    consoleLine(text) {
      addConsoleLine(text, consoleColour);
    },

    consoleClear() {
      state.console.length = 0;
      if (consoleBox) consoleBox.textContent = '';
    },

    consoleColour(colour) {
      consoleColour = PALETTE[colour & 15];
    },

    errorLine(text) {
      addConsoleLine(text, PALETTE[12]);
    },

    tone(hz) {
      toneHz = hz;
      state.tones.push([performance.now(), hz]);
      applyTone();
    },

    graphicsMode(on) {
      state.graphics = on;
      document.body.classList.toggle('graphics', on);
      fitCanvas();
    },

    blocked(isBlocked) {
      state.blocked = isBlocked;
    },

    // A file the program wrote: handed to the user as a download under its own name.
    // A failure here must not reach the program, which is suspended inside this call.
    offerFile(name, bytes) {
      state.files.push({ name, size: bytes.length });
      try {
        const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        link.style.display = 'none';
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
      } catch (e) {
        addConsoleLine('The file ' + name + ' could not be offered for download: ' + e, PALETTE[12]);
      }
    },

    ended(status) {
      state.exitStatus = status;
      state.blocked = false;
      toneHz = 0;
      applyTone();
      if (helpLine) helpLine.textContent = 'Программа завершена (код ' + status + '). Обновите страницу, чтобы начать снова.';
    },
  };

  globalThis.VellumarHost = host;

  // The emscripten module reads this object when vellumar.js starts.
  globalThis.Module = {
    preRun: [],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => host.errorLine('Aborted: ' + what),
  };

  // index.html loads this script after the canvas and the console.
  setUpPage();
})();
