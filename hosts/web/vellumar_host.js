// The page's side of the web host: the canvas, the console lines, the speaker, the keys and the report downloads.
(function () {
  'use strict';

  const WIDTH = 640;
  const HEIGHT = 480;
  // The speaker is loud as a square wave; a quiet level is enough.
  const SPEAKER_GAIN = 0.08;
  // The module's size before compression, stamped by the build (what the browser counts as it
  // arrives); 0 when unknown, and the page then says no share.
  const MODULE_BYTES = Number('__MODULE_BYTES__') || 0;
  // The module's file and its script for a page from a folder, under the names the build gave
  // them (each carries its content's hash).
  const stamped = (value, plain) => (value.startsWith('__') ? plain : value);
  const MODULE_FILE = stamped('__MODULE_FILE__', 'vellumar.wasm');
  const MODULE_SCRIPT = stamped('__MODULE_SCRIPT__', 'vellumar.wasm.js');
  const SEED_LIMIT = 4294967295;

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
    announcements: [],   // what the program told: {kind, title, lines} (the browser test reads it)
    tones: [],           // [performance.now(), hz], hz 0 for silence
    typed: [],           // the last key events: {code, key, word, prevented}
    exitStatus: null,
    failure: null,       // why the program could not start or run, as the page says it
    scale: null,         // how the canvas is shown: {mode, width, height} in device pixels
    seed: null,          // the run's seed: the address's, or the one the page drew
    loaded: null,        // the share of the module that has come, 0..1, while it loads
    updateReady: false,  // a new build is in the worker's cache for the next start
    updateAsked: false,  // the page has asked the browser to look for a new build
    link: { playing: false, error: null, played: 0 },
  };

  let canvas = null;        // the canvas on the page, at the size it is shown
  let shown = null;
  let canDraw = false;      // the browser has a 2D canvas
  // The program's last picture, 640x480 RGBA words coloured by the module, seen in place in the
  // module's memory (no copy, nothing made per frame); made again when that memory grows.
  let picture = null;
  let pictureAt = 0;        // where the words are in the module's memory
  let frame = null;         // the picture on a canvas of its own, one canvas pixel a screen pixel,
  let frameContext = null;  // made when a scaled picture or the browser test needs it
  let frameStale = true;    // the picture has changed since it was last put on `frame`
  let enlarged = null;      // the screen at a whole multiple, for the sharp fit
  let stage = null;
  let consoleBox = null;
  let notice = null;
  // The console's colour number: light grey, as a PC's text screen starts.
  let consoleColour = 7;
  // The module has started: it answers the page's questions (web_exports.cpp).
  let moduleRunning = false;

  // A message of the page itself (not of the program), in Russian. An error stays, and so does
  // a lasting one; a passing one goes after a while, giving its room back to the picture.
  const PASSING_NOTICE_MS = 6000;
  let noticeTimer = null;
  function showNotice(text, isError, lasting = isError) {
    if (!notice) return;
    clearTimeout(noticeTimer);
    notice.textContent = text;
    notice.className = isError ? 'error' : '';
    if (text && !lasting) noticeTimer = setTimeout(() => showNotice('', false), PASSING_NOTICE_MS);
    fitCanvas();
  }

  // From the first paint until the program writes its first line the page says that it loads,
  // and how much of the module has come (index.html holds the first words).
  let loadingBox = null;
  function showLoading(share) {
    state.loaded = share;
    if (!loadingBox) return;
    const text = loadingBox.querySelector('.loading-text');
    const bar = loadingBox.querySelector('progress');
    if (share === null) {
      text.textContent = 'Загрузка программы…';
      bar?.removeAttribute('value');
    } else if (share < 1) {
      text.textContent = 'Загрузка программы: ' + Math.floor(share * 100) + ' %';
      if (bar) bar.value = share;
    } else {
      text.textContent = 'Программа загружена, запускается…';
      if (bar) bar.value = 1;
    }
  }

  function endLoading() {
    if (!loadingBox) return;
    loadingBox.remove();
    loadingBox = null;
  }

  // The program cannot start or go on: say why and what to do. The first reason is the one to
  // act on; what follows from it is not shown over it.
  function fail(text) {
    if (state.failure !== null) return;
    state.failure = text;
    endLoading();
    showNotice(text, true);
  }

  function setUpPage() {
    canvas = document.getElementById('screen');
    stage = document.getElementById('stage');
    consoleBox = document.getElementById('console');
    notice = document.getElementById('notice');
    loadingBox = document.getElementById('loading');
    shown = canvas.getContext('2d', { alpha: false });
    canDraw = !!shown && typeof ImageData === 'function';
    if (!canDraw) {
      // The program runs on without a picture, as it would without a graphics mode.
      showNotice('Этот браузер не умеет рисовать на странице (нет поддержки canvas): экран программы ' +
        'не будет виден. Откройте страницу в современном браузере (Chrome, Firefox, Edge, Safari).', true);
    }
    if (typeof WebAssembly !== 'object') {
      fail('Программа не может запуститься: этот браузер не поддерживает WebAssembly. ' +
        'Откройте страницу в современном браузере (Chrome, Firefox, Edge, Safari) или обновите этот.');
    }
    setUpControls();
    fitCanvas();
    window.addEventListener('resize', fitCanvas);
    window.addEventListener('orientationchange', fitCanvas);
    document.addEventListener('fullscreenchange', fitCanvas);
    if (typeof ResizeObserver === 'function') new ResizeObserver(fitCanvas).observe(stage);
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('keyup', onKeyUp);
    watchForUpdate();
  }

  // A page that started from the worker's copy is told when the browser has fetched and checked
  // a new build in the background (its worker takes over): the new build starts next time.
  function watchForUpdate() {
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker.controller) return;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (state.updateReady) return;
      state.updateReady = true;
      showNotice('Загружена новая версия программы: она откроется, когда вы снова откроете или обновите страницу.', false);
    });
  }

  // The picture's view, made again over the module's memory when that has grown (the view of
  // the memory before reads as empty then).
  function livePicture() {
    if (picture && picture.data.byteLength === 0 && state.exitStatus === null) {
      picture = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, pictureAt, WIDTH * HEIGHT * 4),
        WIDTH, HEIGHT);
    }
    return picture;
  }

  // The picture on its own 640x480 canvas, brought up to date.
  function frameWithPicture() {
    if (!frame) {
      frame = document.createElement('canvas');
      frame.width = WIDTH;
      frame.height = HEIGHT;
      frameContext = frame.getContext('2d', { alpha: false });
    }
    if (frameStale && livePicture()) {
      frameContext.putImageData(picture, 0, 0);
      frameStale = false;
    }
    return frame;
  }

  // Where the picture goes in the stage, by the module's rule (the desktop window's, in sizes
  // the page lays out exactly): a whole multiple or a fitted size in device pixels, the
  // nearest-neighbour factor of the sharp fit, the top left corner in CSS pixels.
  function placePicture(stageWidth, stageHeight, ratio) {
    const whole = Module._vellumar_picture_whole(stageWidth, stageHeight, ratio);
    return {
      mode: whole ? 'whole' : 'fit',
      factor: Module._vellumar_picture_factor(stageWidth, stageHeight, ratio),
      width: Module._vellumar_picture_width(stageWidth, stageHeight, ratio),
      height: Module._vellumar_picture_height(stageWidth, stageHeight, ratio),
      left: Module._vellumar_picture_left(stageWidth, stageHeight, ratio),
      top: Module._vellumar_picture_top(stageWidth, stageHeight, ratio),
    };
  }

  // The canvas at its place; before the module runs there is no picture to place (the canvas
  // is hidden until graphics mode).
  function fitCanvas() {
    if (!canvas || !stage || !moduleRunning) return;
    const ratio = window.devicePixelRatio || 1;
    const scale = placePicture(stage.clientWidth, stage.clientHeight, ratio);
    const backing = scale.mode === 'whole' ? [WIDTH, HEIGHT] : [scale.width, scale.height];
    if (canvas.width !== backing[0] || canvas.height !== backing[1]) {
      canvas.width = backing[0];
      canvas.height = backing[1];
    }
    canvas.style.left = scale.left + 'px';
    canvas.style.top = scale.top + 'px';
    canvas.style.width = scale.width / ratio + 'px';
    canvas.style.height = scale.height / ratio + 'px';
    if (scale.mode === 'fit') {
      const w = WIDTH * scale.factor, h = HEIGHT * scale.factor;
      if (!enlarged) enlarged = document.createElement('canvas');
      if (enlarged.width !== w || enlarged.height !== h) {
        enlarged.width = w;
        enlarged.height = h;
      }
    }
    state.scale = { mode: scale.mode, factor: scale.factor, width: scale.width, height: scale.height, ratio };
    showFrame();
  }

  // The program's frame onto the page's canvas at the browser's next display frame: a picture
  // presented and a canvas placed anew before it are drawn once (each drawing of the whole
  // picture costs as much as a frame of the program's own work on a slow tablet).
  let drawRequested = false;
  function showFrame() {
    if (drawRequested) return;
    drawRequested = true;
    requestAnimationFrame(drawFrame);
  }

  function drawFrame() {
    drawRequested = false;
    // The canvas is hidden out of graphics mode; graphicsMode() shows the frame when it comes.
    if (!canDraw || !state.scale || !state.graphics) return;
    // Until the program's first picture the canvas is black: nothing to bring over.
    if (!livePicture()) return;
    if (state.firstFrameMs === null) {
      // The frame is on the screen as the browser paints this display frame.
      state.firstFrameMs = performance.now();
    }
    // A whole multiple's canvas is the screen's size: the picture goes straight onto it.
    if (state.scale.mode === 'whole') {
      shown.putImageData(picture, 0, 0);
      return;
    }
    let source = frameWithPicture();
    if (state.scale.factor > 1) {
      const big = enlarged.getContext('2d', { alpha: false });
      big.imageSmoothingEnabled = false;
      big.drawImage(source, 0, 0, enlarged.width, enlarged.height);
      source = enlarged;
    }
    shown.imageSmoothingEnabled = true;
    shown.imageSmoothingQuality = 'medium';
    shown.drawImage(source, 0, 0, canvas.width, canvas.height);
  }

  // The page's settings, kept by the browser under one key as the desktop program's settings
  // file keeps them: "name = value" lines with the same names and values. The page takes
  // fullscreen, mute and report-encoding; scale is the window's (the page's picture follows
  // its own filling rule, since the browser decides the room it gets) and is left out.
  const SETTINGS_KEY = 'vellumar.settings';
  const SETTING_VALUES = {
    'fullscreen': ['no', 'yes'],
    'mute': ['no', 'yes'],
    'report-encoding': ['cp866', 'utf-8'],
  };
  // What earlier versions of the page kept under keys of their own.
  const OLD_MUTE_KEY = 'vellumar.mute';
  const OLD_REPORT_ENCODING_KEY = 'vellumar.report-encoding';

  function defaultSettings() {
    const settings = {};
    for (const name of Object.keys(SETTING_VALUES)) settings[name] = SETTING_VALUES[name][0];
    return settings;
  }

  // The kept text read as the settings file is: a line that cannot be used is passed over.
  function parseSettings(text) {
    const settings = defaultSettings();
    for (const raw of text.split(/\r?\n/)) {
      const line = raw.trim();
      if (line === '' || line.startsWith('#')) continue;
      const eq = line.indexOf('=');
      if (eq < 0) continue;
      const name = line.slice(0, eq).trim();
      const value = line.slice(eq + 1).trim().toLowerCase();
      if (SETTING_VALUES[name] && SETTING_VALUES[name].includes(value)) settings[name] = value;
    }
    return settings;
  }

  function settingsText(settings) {
    return Object.keys(SETTING_VALUES).map((name) => name + ' = ' + settings[name] + '\n').join('');
  }

  function loadSettings() {
    try {
      const kept = localStorage.getItem(SETTINGS_KEY);
      if (kept !== null) return parseSettings(kept);
      // Taken over once from the keys of earlier versions.
      const settings = defaultSettings();
      const oldMute = localStorage.getItem(OLD_MUTE_KEY);
      const oldEncoding = localStorage.getItem(OLD_REPORT_ENCODING_KEY);
      if (oldMute === null && oldEncoding === null) return settings;
      if (oldMute === '1') settings.mute = 'yes';
      if (oldEncoding === 'utf-8') settings['report-encoding'] = 'utf-8';
      localStorage.setItem(SETTINGS_KEY, settingsText(settings));
      localStorage.removeItem(OLD_MUTE_KEY);
      localStorage.removeItem(OLD_REPORT_ENCODING_KEY);
      return settings;
    } catch (e) {
      // storage may be off (file: pages in some browsers, private windows): the defaults stand
      return defaultSettings();
    }
  }

  const settings = loadSettings();
  state.settings = settings;

  function changeSetting(name, value) {
    settings[name] = value;
    try {
      localStorage.setItem(SETTINGS_KEY, settingsText(settings));
    } catch (e) {
      // not kept: it holds for this visit
    }
  }

  // The speaker: one square-wave oscillator that sounds while a tone is on. Browsers let a page
  // start sound only after the user has done something, so it is set up on the first key.
  let audio = null;
  let oscillator = null;
  let gain = null;
  let toneHz = 0;
  // The sound switch, kept as the mute setting: a class of thirty devices may want silence.
  // The tones are still kept in state.tones, only not sounded.
  let muted = false;

  function setMuted(on) {
    muted = on;
    const button = document.getElementById('sound');
    if (button) {
      button.setAttribute('aria-pressed', on ? 'false' : 'true');
      button.textContent = on ? 'Звук выключен' : 'Звук включён';
    }
    applyTone();
  }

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
    // What the speaker was told to sound, for the browser test: the sound switch holds it back.
    if (toneHz > 0 && !muted) state.soundedTones = (state.soundedTones || 0) + 1;
    if (!audio) return;
    const at = audio.currentTime;
    if (toneHz > 0) oscillator.frequency.setValueAtTime(Math.min(toneHz, audio.sampleRate / 2), at);
    gain.gain.setValueAtTime(toneHz > 0 && !muted ? SPEAKER_GAIN : 0, at);
  }

  const TYPED_KEPT = 64;
  const translator = new VellumarKeys.KeyTranslator();

  // Every word that reached the page's queue, with when it came, for "copy link": {word, wait}
  // as the key-script writer takes them.
  const sent = [];
  let lastTakenMs = 0;

  function running() {
    return state.exitStatus === null && state.failure === null;
  }

  // A word for the program. `wait` is null when the program waited for a key, else the time
  // since it read the word before (a key typed while it was busy, as in the demo).
  function queueWord(word, fromLink, linkWait) {
    if (!running()) return;
    state.keys.push(word);
    const wait = fromLink ? linkWait : state.blocked ? null : performance.now() - lastTakenMs;
    sent.push({ word, wait });
  }

  function typeWord(e, word, prevented) {
    state.typed.push({ code: e.code, key: e.key, word, prevented });
    if (state.typed.length > TYPED_KEPT) state.typed.shift();
    if (word !== null) {
      stopLink();
      queueWord(word, false);
    }
  }

  // Keys meant for the page's own controls: typed in the link field, or Enter and Space on a
  // button that the keyboard has reached (with Tab).
  function forPageControl(e) {
    const target = e.target;
    if (!target || target === textKeys) return false;
    if (target.tagName === 'INPUT') return true;
    return target.tagName === 'BUTTON' && (e.key === 'Enter' || e.key === ' ');
  }

  // Keys typed before the program's module is up are translated once it is, too late to keep
  // the browser from their own action.
  function onKeyDown(e) {
    startAudio();
    if (forPageControl(e)) return;
    VellumarKeys.whenReady((late) => {
      if (e.target === textKeys && textKeyDown(e, late)) return;
      const word = translator.keyDown(e);
      const prevented = !late && running() && VellumarKeys.shouldPreventDefault(e, word);
      if (prevented) e.preventDefault();
      typeWord(e, word, prevented);
    });
  }

  function onKeyUp(e) {
    if (forPageControl(e)) return;
    VellumarKeys.whenReady((late) => {
      const word = translator.keyUp(e);
      if (word === null) return;
      // The end of an Alt code: keep the browser from taking the Alt for its menu.
      const prevented = !late && running();
      if (prevented) e.preventDefault();
      typeWord(e, word, prevented);
    });
  }

  // The text control: what the device's own keyboard types there (also a phone's, which sends
  // no key events for characters) goes to the program as typed keys, and the control stays
  // empty. Keys that type no character (Enter, Esc, Backspace, F-keys) come as on the page.
  let textKeys = null;
  let composing = false;

  // A key down in the text control. A typed character is left to the control, whose input
  // event hands it over (so it comes once, also from a phone's keyboard, which sends no key
  // event with it); other keys go to the program as anywhere on the page. Returns true: the
  // event has been dealt with.
  function textKeyDown(e, late) {
    if (e.isComposing || e.keyCode === 229) return true;
    const word = translator.keyDown(e);
    const named = word === null && !e.code ? VellumarKeys.namedKeyWord(e) : null;
    if (named !== null) {
      if (!late) e.preventDefault();
      typeWord(e, named, !late);
      return true;
    }
    const character = word === null ? 0 : word & 0xff;
    if (word !== null && !e.ctrlKey && !e.altKey && character >= 0x20 && character !== 0x7f) return true;
    const prevented = !late && running() && VellumarKeys.shouldPreventDefault(e, word);
    if (prevented) e.preventDefault();
    typeWord(e, word, prevented);
    return true;
  }

  function takeText() {
    const text = textKeys.value;
    textKeys.value = '';
    VellumarKeys.whenReady(() => {
      for (const ch of text) {
        const word = VellumarKeys.typedWord(ch);
        if (word === null) continue;  // outside code page 866: the program has no such letter
        stopLink();
        queueWord(word, false);
      }
    });
  }

  // One tap of an on-screen key: the word as the real key gives it. A word the phone's keyboard
  // is still composing is finished first and goes before the key, in the order the student made
  // them: the letters of "sin", then Enter.
  function tapKey(word) {
    startAudio();
    finishComposition();
    VellumarKeys.whenReady(() => {
      stopLink();
      queueWord(word, false);
    });
  }

  // Takes what the text control holds now, also a word in composition, and ends the
  // composition, so that its compositionend finds the control empty and types nothing twice.
  function finishComposition() {
    if (!textKeys || textKeys.value === '') return;
    takeText();
    if (composing && document.activeElement === textKeys) {
      composing = false;
      textKeys.blur();
      textKeys.focus({ preventScroll: true });
    }
  }

  // Taps and clicks on the picture: what the program drew as a key name or a button presses its
  // keys, when the pointer goes down and up on the same one. The areas come from the program.
  let tapAreas = [];
  let pressedArea = null;

  function areaAt(e) {
    const rect = canvas.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) return null;
    const x = Math.floor((e.clientX - rect.left) * WIDTH / rect.width);
    const y = Math.floor((e.clientY - rect.top) * HEIGHT / rect.height);
    if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return null;
    return tapAreas.find((a) => x >= a[0] && x <= a[2] && y >= a[1] && y <= a[3]) || null;
  }

  function setUpPictureTaps() {
    canvas.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      pressedArea = running() ? areaAt(e) : null;
    });
    canvas.addEventListener('pointerup', (e) => {
      const area = pressedArea;
      pressedArea = null;
      if (!area || e.button !== 0 || areaAt(e) !== area || !running()) return;
      startAudio();
      finishComposition();
      VellumarKeys.whenReady(() => {
        stopLink();
        for (const word of area[4]) queueWord(word, false);
      });
    });
    canvas.addEventListener('pointercancel', () => { pressedArea = null; });
  }

  // In full screen the pointer leaves the picture after two seconds without moving, and while
  // the student types; a movement brings it back.
  const POINTER_IDLE_MS = 2000;
  let pointerTimer = null;

  function hidePointer() {
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      document.body.classList.add('pointer-hidden');
    }
  }

  function pointerMoved() {
    document.body.classList.remove('pointer-hidden');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(hidePointer, POINTER_IDLE_MS);
  }

  // After the end a fresh run: the page again, without a key link, whose keys are played.
  function restart() {
    try {
      if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    } catch (e) {
      // a page whose address cannot change: the reload plays the link again, which is harmless
    }
    location.reload();
  }

  const KEYS_SHOWN = 'vellumar.keys';
  const FULL_SCREEN_TEXT = 'Во весь экран';

  function setUpControls() {
    textKeys = document.getElementById('text-keys');
    if (textKeys) {
      textKeys.addEventListener('input', (e) => {
        if (!e.isComposing) takeText();
      });
      textKeys.addEventListener('compositionstart', () => { composing = true; });
      textKeys.addEventListener('compositionend', () => {
        composing = false;
        takeText();
      });
      // A phone keyboard's backspace in an empty control gives no key event, only this.
      textKeys.addEventListener('beforeinput', (e) => {
        if (e.inputType === 'deleteContentBackward' && textKeys.value === '') {
          e.preventDefault();
          tapKey(0x0e08);
        }
      });
    }
    for (const button of document.querySelectorAll('#keys button[data-key]')) {
      const word = Number(button.dataset.key);
      // Keeps the focus where it was: in the text control the phone's keyboard stays open.
      button.addEventListener('pointerdown', (e) => e.preventDefault());
      button.addEventListener('click', () => tapKey(word));
    }
    for (const button of document.querySelectorAll('.restart')) {
      button.addEventListener('click', restart);
    }
    setUpPictureTaps();
    document.addEventListener('pointermove', pointerMoved);
    document.addEventListener('keydown', hidePointer);
    document.addEventListener('fullscreenchange', pointerMoved);
    document.addEventListener('webkitfullscreenchange', pointerMoved);
    setMuted(settings.mute === 'yes');
    document.getElementById('sound')?.addEventListener('click', () => {
      setMuted(!muted);
      changeSetting('mute', muted ? 'yes' : 'no');
    });
    // Tapping the picture gives the keys back to the program, out of any page control.
    canvas.addEventListener('pointerdown', () => {
      if (document.activeElement && document.activeElement !== canvas) document.activeElement.blur();
      canvas.focus({ preventScroll: true });
    });

    const toggle = document.getElementById('toggle-keys');
    let wanted = null;
    try {
      wanted = localStorage.getItem(KEYS_SHOWN);
    } catch (e) {
      // storage may be off (file: pages in some browsers, private windows)
    }
    const touch = window.matchMedia && (matchMedia('(pointer: coarse)').matches ||
      (navigator.maxTouchPoints > 0 && !matchMedia('(pointer: fine)').matches));
    setKeysShown(wanted === null ? !!touch : wanted === '1', false);
    setUpReportEncoding();
    toggle?.addEventListener('click', () => {
      setKeysShown(!document.body.classList.contains('with-keys'));
      try {
        localStorage.setItem(KEYS_SHOWN, document.body.classList.contains('with-keys') ? '1' : '0');
      } catch (e) {
        // not kept: fine
      }
    });

    const full = document.getElementById('full-screen');
    if (full) {
      const root = document.documentElement;
      if (!root.requestFullscreen && !root.webkitRequestFullscreen) full.hidden = true;
      full.addEventListener('click', () => {
        if (document.fullscreenElement || document.webkitFullscreenElement) {
          (document.exitFullscreen || document.webkitExitFullscreen).call(document);
        } else {
          const request = root.requestFullscreen || root.webkitRequestFullscreen;
          const asked = request.call(root);
          if (asked && asked.catch) asked.catch(() => showNotice('Браузер не разрешил полноэкранный режим; попробуйте клавишу F11.', false));
        }
      });
      document.addEventListener('fullscreenchange', () => {
        full.textContent = document.fullscreenElement ? 'Выйти из полноэкранного режима' : FULL_SCREEN_TEXT;
      });
    }
    setUpFullscreenSetting(full);
    document.getElementById('copy-link')?.addEventListener('click', copyLink);
    // After a click or a tap the keys are the program's again, so that the next Enter closes the
    // program's window instead of pressing the button once more. A button reached with the
    // keyboard keeps the focus.
    for (const button of document.querySelectorAll('#bar button')) {
      button.addEventListener('click', (e) => {
        if (e.detail === 0) return;
        button.blur();
        canvas.focus({ preventScroll: true });
      });
    }
  }

  // fullscreen = yes|no is how the page was left: the full-screen button (or F11's way out,
  // Esc) keeps it. Browsers enter full screen only in answer to the user's own key or tap, so
  // with yes the page asks for it at the first one and says so meanwhile.
  function setUpFullscreenSetting(full) {
    const root = document.documentElement;
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request) return;
    let asking = settings.fullscreen === 'yes';
    document.addEventListener('fullscreenchange', () => {
      changeSetting('fullscreen', document.fullscreenElement ? 'yes' : 'no');
    });
    if (!asking) return;
    showNotice('Страница развернётся во весь экран при первом нажатии клавиши или касании: ' +
      'браузер разрешает полноэкранный режим только после действия пользователя.', false, true);
    const firstGesture = (e) => {
      // The full-screen button does its own asking.
      if (!asking || e.target === full) return;
      asking = false;
      document.removeEventListener('keydown', firstGesture, true);
      document.removeEventListener('pointerdown', firstGesture, true);
      if (document.fullscreenElement || document.webkitFullscreenElement) return;
      const asked = request.call(root);
      const refused = () => showNotice('Браузер не разрешил полноэкранный режим; попробуйте кнопку ' +
        '«Во весь экран» или клавишу F11.', false);
      if (asked && asked.then) asked.then(() => showNotice('', false), refused);
      else showNotice('', false);
    };
    document.addEventListener('keydown', firstGesture, true);
    document.addEventListener('pointerdown', firstGesture, true);
  }

  function setKeysShown(on, fit = true) {
    document.body.classList.toggle('with-keys', on);
    document.getElementById('toggle-keys')?.setAttribute('aria-pressed', on ? 'true' : 'false');
    if (fit) fitCanvas();
  }

  // "#keys=..." in the address: a key script typed after the start at a person's pace, then the
  // keys are the user's. A key of the user's stops it at once.
  const LINK_PACE_MS = 150;
  const link = { items: [], next: 0, inFlight: 0, waitingForBlock: false, timer: null };

  function keyLinkText() {
    const hash = location.hash;
    if (!hash.startsWith('#keys=')) return null;
    try {
      return decodeURIComponent(hash.slice('#keys='.length));
    } catch (e) {
      badKeyLink('в адресе после #keys= испорчены %-коды');
      return null;
    }
  }

  // The run's seed: "?seed=N" of the address (0 to 4294967295), else one the page draws, so that
  // "copy link" can always give it and the link replays the same colours and the same demo.
  function runSeed() {
    if (state.seed !== null) return state.seed;
    const text = new URLSearchParams(location.search).get('seed');
    if (text !== null && /^[0-9]{1,10}$/.test(text) && Number(text) <= SEED_LIMIT) {
      state.seed = Number(text);
    } else {
      const drawn = new Uint32Array(1);
      if (globalThis.crypto && crypto.getRandomValues) crypto.getRandomValues(drawn);
      else drawn[0] = Math.floor(Math.random() * (SEED_LIMIT + 1));
      state.seed = drawn[0];
    }
    return state.seed;
  }

  function badKeyLink(why) {
    state.link.error = why;
    showNotice('Клавиши из ссылки не набраны: ' + why + '. Программа запущена как обычно.', true);
  }

  function playKeyLink(items) {
    link.items = items;
    link.next = 0;
    if (!items.length) return;
    state.link.playing = true;
    showNotice('Набираются клавиши из ссылки… Любая ваша клавиша прервёт набор.', false, true);
    scheduleLinkItem(performance.now());
  }

  // Browsers keep a timer's delay in 32 bits: a longer one would fire at once. A long wait is
  // a chain of timers, each at most this long, as the headless program's wait of any length waits.
  const LONGEST_TIMER_MS = 0x7fffffff;
  function linkTimerAt(atMs, action) {
    const left = atMs - performance.now();
    if (left > LONGEST_TIMER_MS) {
      link.timer = setTimeout(() => linkTimerAt(atMs, action), LONGEST_TIMER_MS);
    } else {
      link.timer = setTimeout(action, Math.max(0, left));
    }
  }

  function scheduleLinkItem(fromMs) {
    if (link.next >= link.items.length) {
      endLink('Клавиши из ссылки набраны; дальше клавиши ваши.');
      return;
    }
    const item = link.items[link.next];
    if (item.wait !== null) {
      linkTimerAt(fromMs + item.wait, sendLinkItem);
    } else {
      link.waitingForBlock = true;
    }
  }

  function sendLinkItem() {
    link.timer = null;
    link.waitingForBlock = false;
    if (!state.link.playing) return;
    const item = link.items[link.next];
    link.inFlight = item.keys.length;
    item.keys.forEach((word, i) => queueWord(word, true, i === 0 ? item.wait : null));
  }

  // Called when the program takes a word from the page's queue.
  function linkWordTaken(now) {
    if (!state.link.playing || link.inFlight === 0) return;
    if (--link.inFlight > 0) return;
    link.next += 1;
    state.link.played = link.next;
    scheduleLinkItem(now);
  }

  function linkBlocked() {
    if (!state.link.playing || !link.waitingForBlock || link.timer !== null) return;
    link.timer = setTimeout(sendLinkItem, LINK_PACE_MS);
  }

  function endLink(text) {
    if (!state.link.playing) return;
    state.link.playing = false;
    if (link.timer !== null) clearTimeout(link.timer);
    link.timer = null;
    showNotice(text, false);
  }

  function stopLink() {
    endLink('Набор клавиш из ссылки прерван; дальше клавиши ваши.');
  }

  // "Copy link": this page's address with the keys typed so far as a key script. The key that
  // ended the program is left out, so the link shows what was on the screen.
  function copyLink() {
    const typed = [...sent];
    if (state.exitStatus === 0 && typed.length && VellumarKeys.isQuitKey(typed.at(-1).word)) typed.pop();
    const script = VellumarKeys.keyScript(typed);
    const page = new URL(location.href);
    page.hash = '';
    page.searchParams.set('seed', String(runSeed()));
    const address = page.href.replace(/#$/, '') + (script ? '#keys=' + encodeURIComponent(script) : '');
    // A page opened from a folder has an address on this computer's disk only.
    const local = page.protocol === 'file:';
    const onlyHere = local ? ' Эта ссылка ведёт к файлу на этом компьютере и откроется только на нём; ' +
      'чтобы поделиться ею, выложите папку с программой на сайт.' : '';
    const field = document.getElementById('link-text');
    state.copiedLink = address;
    const copied = navigator.clipboard && navigator.clipboard.writeText
      ? navigator.clipboard.writeText(address) : Promise.reject(new Error('no clipboard'));
    copied.then(() => {
      if (field) field.hidden = true;
      showNotice('Ссылка скопирована: по ней откроется программа с этими клавишами.' + onlyHere, false, local);
    }, () => {
      // Without a clipboard (a page from a folder in some browsers): the link to copy by hand.
      if (field) {
        field.value = address;
        field.hidden = false;
        field.select();
      }
      showNotice('Скопировать ссылку не удалось: выделите её в поле и скопируйте сами (Ctrl+C).' + onlyHere, false, true);
    });
  }

  // Installable and offline after the first visit; a worker cannot run for a page from a folder.
  let offlineSetUp = false;
  function setUpOffline() {
    offlineSetUp = true;
    if (location.protocol !== 'http:' && location.protocol !== 'https:') return;
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    if (!('serviceWorker' in navigator)) return;
    // A page started from the worker's copy asks for a new build itself, now that the program
    // has drawn: the worker's copy may have answered without the worker running, and the
    // browser's own look for a new worker is then not to be counted on.
    const started = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.register('sw.js').then((registration) => {
      if (started) return registration.update();
      return undefined;
    }).catch(() => {
      // No offline copy (or no network to look for a new build): the page works all the same.
    }).finally(() => {
      state.updateAsked = started;
    });
  }

  // A console line in colour number `colour`, or in the page's error colour when that is null
  // (also before the module runs).
  // The choice of how a saved report downloads: the DOS program's bytes, or UTF-8 without the
  // ~ colour markers, which a phone or Notepad opens as text. Kept as report-encoding.
  function setUpReportEncoding() {
    const select = document.getElementById('report-encoding');
    if (!select) return;
    select.value = settings['report-encoding'];
    select.addEventListener('change', () => {
      changeSetting('report-encoding', select.value === 'utf-8' ? 'utf-8' : 'cp866');
    });
  }

  function reportEncoding() {
    const select = document.getElementById('report-encoding');
    return select && select.value === 'utf-8' ? 'utf-8' : 'cp866';
  }

  // The download's bytes and type in the chosen encoding.
  function reportDownload(bytes) {
    if (reportEncoding() !== 'utf-8') return { data: bytes, type: 'text/plain;charset=ibm866' };
    const text = new TextDecoder('ibm866').decode(bytes).replace(/~/g, '');
    return { data: new TextEncoder().encode(text), type: 'text/plain;charset=utf-8' };
  }

  function addConsoleLine(text, colour) {
    endLoading();
    state.console.push(text);
    if (!(text in state.consoleTimes)) state.consoleTimes[text] = performance.now();
    if (!consoleBox) return;
    const line = document.createElement('div');
    line.textContent = text.length ? text : '\u00a0';
    if (colour === null) line.className = 'error';
    else line.style.color = cssColour(Module._vellumar_palette_rgb(colour));
    consoleBox.appendChild(line);
  }

  // Called by the program (web_host.cpp).
  const host = {
    state,

    takeKey() {
      if (!state.keys.length) return -1;
      const now = performance.now();
      lastTakenMs = now;
      const word = state.keys.shift();
      linkWordTaken(now);
      return word;
    },

    present(memory, at, bytes) {
      if (!canDraw) return;
      if (!picture || picture.data.buffer !== memory || picture.data.byteOffset !== at) {
        picture = new ImageData(new Uint8ClampedArray(memory, at, bytes), WIDTH, HEIGHT);
        pictureAt = at;
      }
      frameStale = true;
      state.presents += 1;
      showFrame();
    },

    consoleLine(text) {
      addConsoleLine(text, consoleColour);
    },

    consoleClear() {
      state.console.length = 0;
      if (consoleBox) consoleBox.textContent = '';
    },

    consoleColour(colour) {
      consoleColour = colour;
    },

    errorLine(text) {
      addConsoleLine(text, null);
    },

    tone(hz) {
      toneHz = hz;
      state.tones.push([performance.now(), hz]);
      applyTone();
    },

    graphicsMode(on) {
      endLoading();
      state.graphics = on;
      document.body.classList.toggle('graphics', on);
      fitCanvas();
    },

    // Whether a picture handed over is still to be drawn at the next display frame (a hidden
    // page draws none).
    frameDue() {
      return drawRequested && !document.hidden;
    },

    blocked(isBlocked) {
      state.blocked = isBlocked;
      if (!isBlocked) return;
      linkBlocked();
      // The offline copy is made while the program waits for the user, not while it starts.
      if (!offlineSetUp) setUpOffline();
    },

    fail,
    runSeed,
    keyLinkText,
    playKeyLink,
    badKeyLink,

    // The areas of the screen that press keys when tapped: [[left, top, right, bottom, [words]]].
    tapAreas(areas) {
      tapAreas = areas;
      state.tapAreas = areas;
    },

    // The program's screen as it stands, 640x480 (the browser test reads it).
    frameCanvas() {
      // Put again from the picture the page would draw next, not from what was put before.
      frameStale = true;
      return frameWithPicture();
    },

    // A file the program wrote: handed to the user as a download under its own name.
    // A failure here must not reach the program, which is suspended inside this call.
    offerFile(name, bytes) {
      const offered = { name, size: bytes.length };
      state.files.push(offered);
      try {
        const download = reportDownload(bytes);
        offered.type = download.type;
        const url = URL.createObjectURL(new Blob([download.data], { type: download.type }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        link.style.display = 'none';
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        showNotice('Отчёт сохранён: файл ' + name + ' (' +
          (reportEncoding() === 'utf-8' ? 'UTF-8' : 'CP866') + ') в папке загрузок браузера.', false);
      } catch (e) {
        addConsoleLine('Файл ' + name + ' не удалось отдать для загрузки: ' + e, null);
      }
    },

    // What the screen says, for screen readers: status lines, typing and messages politely, error
    // boxes at once, each window as a dialog with its title and its lines as a list, and the
    // canvas named with the graphs it shows. `spoken` is the module's reading for speech.
    announce(kind, title, lines, spoken, spokenLines) {
      const list = lines === '' ? [] : lines.split('\n');
      const spokenList = spokenLines === '' ? [] : spokenLines.split('\n');
      state.announcements.push({ kind, title, lines: list });
      const byId = (id) => document.getElementById(id);
      const windowBox = byId('reader-window');
      if (kind === 'window' || kind === 'alert') {
        windowBox.setAttribute('role', kind === 'alert' ? 'alertdialog' : 'dialog');
        windowBox.dataset.title = title;
        byId('reader-window-title').textContent = title;
        const items = byId('reader-window-lines');
        items.textContent = '';
        list.forEach((line, i) => {
          const item = document.createElement('li');
          item.textContent = line;
          if (spokenList[i] !== undefined && spokenList[i] !== line) {
            item.setAttribute('aria-label', spokenList[i] || 'пустая строка');
          }
          items.appendChild(item);
        });
        windowBox.hidden = false;
        if (kind === 'alert') byId('reader-alert').textContent = spoken;
        else byId('reader-status').textContent = spoken;
      } else if (kind === 'closed') {
        if (windowBox.dataset.title === title) windowBox.hidden = true;
        if (byId('reader-alert').textContent !== '') byId('reader-alert').textContent = '';
      } else {
        byId('reader-status').textContent = spoken;
      }
      if (kind === 'message') {
        // A message tells the plot as a whole: its lines are the graphs it now shows.
        const graphs = spokenList.filter((g) => g !== '');
        canvas?.setAttribute('aria-label', graphs.length === 0 ? 'Экран программы'
          : 'Экран программы, графики: ' + graphs.join('; '));
      }
    },

    ended(status) {
      // The module lets the picture's memory go when the run is over: the page keeps a copy of
      // the last picture to show from then on.
      if (livePicture()) picture = new ImageData(new Uint8ClampedArray(picture.data), WIDTH, HEIGHT);
      state.exitStatus = status;
      state.blocked = false;
      endLink('');
      toneHz = 0;
      applyTone();
      tapAreas = [];
      document.body.classList.add('ended');
      showNotice('Программа завершена (код ' + status + '). Нажмите «Начать заново», чтобы начать снова.', false, true);
    },
  };

  globalThis.VellumarHost = host;

  // The module's bytes as they arrive, counted on a copy of the answer for the page's progress
  // line; the answer itself goes to the compiler, so the browser can keep the compiled code for
  // the next visit.
  function countArrival(response) {
    // From the worker's copy the module is at hand at once: counting it would only cost time.
    if (!MODULE_BYTES || !response.body || navigator.serviceWorker?.controller) return;
    const reader = response.clone().body.getReader();
    let loaded = 0;
    const next = () => reader.read().then(({ done, value }) => {
      if (done) return showLoading(1);
      loaded += value.byteLength;
      showLoading(Math.min(loaded / MODULE_BYTES, 0.99));
      return next();
    });
    next().catch(() => {});
  }

  function fetchModule(imports, done) {
    if (MODULE_BYTES && !navigator.serviceWorker?.controller) showLoading(0);
    const broken = (why) => fail('Программа не запустилась: не загрузился модуль ' + MODULE_FILE + ' (' + why +
      '). Проверьте соединение с сетью и обновите страницу.');
    // The same request as the page's preload link, so the bytes already on their way are used.
    fetch(MODULE_FILE, { credentials: 'same-origin' }).then((response) => {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      countArrival(response);
      if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(response, imports);
      return response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
    }).then((result) => done(result.instance, result.module), (e) => broken(e && e.message ? e.message : e));
    return {};
  }

  // The emscripten module reads this object when vellumar.js starts.
  globalThis.Module = {
    preRun: [],
    onRuntimeInitialized: () => {
      moduleRunning = true;
      fitCanvas();
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // Over http the module is fetched here, so the page can say how much of it has come; it is
    // compiled as it arrives all the same. A page opened from a folder may fetch no file,
    // vellumar.wasm neither: the module comes in a script of its own, which hands over its bytes.
    instantiateWasm: location.protocol === 'http:' || location.protocol === 'https:' ? fetchModule
      : (imports, done) => {
        const script = document.createElement('script');
        script.src = MODULE_SCRIPT;
        script.onerror = () => window.vellumarScriptFailed(MODULE_SCRIPT);
        script.onload = () => {
          showLoading(1);
          WebAssembly.instantiate(Module.wasmBinary, imports)
            .then((result) => done(result.instance, result.module))
            .catch((e) => fail('Программа не запустилась: модуль ' + MODULE_SCRIPT + ' повреждён (' + e +
              '). Скопируйте папку с программой заново.'));
        };
        document.body.appendChild(script);
        return {};
      },
    onAbort: (what) => {
      host.errorLine('Программа остановлена: ' + what);
      fail('Программа остановилась из-за внутренней ошибки (' + what + '). Обновите страницу, ' +
        'чтобы начать снова; если ошибка повторяется, откройте страницу в другом браузере.');
    },
  };

  // index.html loads this script after the canvas and the console.
  setUpPage();
  if (window.vellumarFailed) state.failure = document.getElementById('notice').textContent;
})();
