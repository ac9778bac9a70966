// The page of the web viewer: the window element, the input, and the flights, for the
// program built to WebAssembly (dunmarrow.js, which finds all of this as Module.page;
// platform/web/web_platform.h is its other side).
//
//   - A flight is asked for at the page's start (its pictures read from beside the
//     page), by "Fly again", and by pictures the user drops on the page or chooses; a
//     flight asked for while another runs ends that one first (a close request).
//   - The window is a canvas placed on the page. Screen pixels are the page's CSS pixels
//     from the document's top-left corner; window pixels are the canvas's own. The canvas
//     is shown at 1x when it fits the room below the header (and clear of the touch pad),
//     scaled down to fit when it does not, or at the size the user chose (1x, 2x or
//     "fit", kept in local storage); it is placed again when the page is resized. Pointer
//     positions are turned into window pixels by the canvas's shown size, so the mouse
//     areas are exact at every scale, and the drag moves it by the pointer's offset in
//     screen pixels.
//   - Input is queued as it comes and handed to the program when it processes its
//     messages: keys held (while the page has the focus), pointer events over the
//     window's shape or, while a button is held, anywhere (pointer capture). A key counts
//     as held when the keyboard, the touch pad (a finger on its button) or a gamepad
//     (d-pad, left stick, Back) holds it.
//   - Fullscreen shows the window alone, centred on black and scaled to fit; the browser's
//     Esc, or the page's button, leaves it and the flight goes on: an Esc that leaves
//     fullscreen is not the program's key.
//   - "Save picture" downloads the canvas as a PNG; "Record" records it as WebM.
//   - Test mode, only with the query parameter "test": the clock, the keys and the mouse
//     come from a script the test sets as window.dunmarrowTestFlight before the page
//     loads, and the test looks at the canvas at chosen passes (window.dunmarrowTest).
'use strict';

(function () {
  const OWN_FOLDER = 'your files';
  const PAGE_FOLDER = new URL('.', location.href).href.replace(/\/$/, '');
  const KEYS = new Set(['Escape', 'ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown']);
  // The program's value of each of the browser's buttons (0 left, 1 middle, 2 right); the
  // browser's mask of buttons held (1 left, 2 right, 4 middle) is already the program's sum.
  const BUTTON_VALUE = [1, 4, 2];
  const BUTTON_MASK = [1, 4, 2];
  // Event kinds as the program reads them.
  const DOWN = 0, UP = 1, MOVE = 2, CLOSE = 3;

  const canvas = document.getElementById('window');
  const context = canvas.getContext('2d');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const again = document.getElementById('again');
  const closeButton = document.getElementById('close');
  const picker = document.getElementById('picker');
  const header = document.querySelector('header');
  const how = document.getElementById('how');
  const chooseLabel = document.getElementById('choose');
  const gamepadHint = document.getElementById('gamepad');
  const pad = document.getElementById('pad');
  const fullscreenButton = document.getElementById('fullscreen');
  const leaveButton = document.getElementById('leave');
  const saveButton = document.getElementById('save');
  const recordButton = document.getElementById('record');
  const elapsed = document.getElementById('elapsed');
  const scaleButtons = Array.from(document.querySelectorAll('#scale button'));
  const tools = [fullscreenButton, saveButton, recordButton];

  // ---- Yielding to the browser --------------------------------------------------------
  // A message to itself: the browser runs its input and painting in between and comes
  // back at once, with none of the timers' clamping.
  const channel = new MessageChannel();
  let wakeAfterYield = null;
  channel.port1.onmessage = () => {
    const wake = wakeAfterYield;
    wakeAfterYield = null;
    wake();
  };
  function yieldToBrowser() {
    return new Promise((resolve) => {
      wakeAfterYield = resolve;
      channel.port2.postMessage(0);
    });
  }

  // ---- Flights ----------------------------------------------------------------------------
  let wanted = PAGE_FOLDER;  // the folder of the flight asked for, or null
  let lastFolder = PAGE_FOLDER;
  let wakeFlight = null;
  let flying = false;        // from the program's start of a flight to its end
  let closing = false;       // a close request waits for the program
  let woken = null;          // ends a wait for input (page.waitForInput) when input comes
  let ownFiles = new Map();  // the user's pictures by lower-case name

  // A close request for the flight, handed over at its next round of messages.
  function requestClose() {
    if (!flying) return;
    closing = true;
    if (woken) woken();
  }

  function askForFlight(folder) {
    wanted = folder;
    notice.hidden = true;
    requestClose();
    if (wakeFlight) {
      const wake = wakeFlight;
      wakeFlight = null;
      wake();
    }
  }

  const flyDefaultButton = document.getElementById('fly-default');
  // One line for each fault: a failed flight on the user's own pictures names every
  // missing or unfit one, and offers the default world beside trying again.
  function say(text, button, offerDefault = false) {
    noticeText.textContent = text;
    again.textContent = button;
    flyDefaultButton.hidden = !offerDefault;
    notice.hidden = false;
  }
  flyDefaultButton.addEventListener('click', () => askForFlight(PAGE_FOLDER));

  let stopped = false;  // the program itself stopped (Module.onAbort): only a reload helps
  again.addEventListener('click', () => (stopped ? location.reload() : askForFlight(lastFolder)));
  closeButton.addEventListener('click', requestClose);

  // The seven pictures among the files dropped or chosen, by name whatever its case
  // (cameras and Windows write "Altitude.JPG"); the others are left, and the page says so.
  const PICTURE_NAMES = ['interface.jpg', 'altitude.jpg', 'texture.jpg', 'skyn.jpg', 'skyd.jpg', 'banner1.jpg',
                         'banner2.jpg'];
  function takeFiles(list) {
    if (!list || list.length === 0) return;
    ownFiles = new Map();
    const ignored = [];
    for (const file of list) {
      const name = file.name.toLowerCase();
      if (PICTURE_NAMES.includes(name) && !ownFiles.has(name)) ownFiles.set(name, file);
      else ignored.push(file.name);
    }
    window.dunmarrowPage.note(ignored.length === 0 ? ''
      : `Left out ${ignored.length === 1 ? 'one file' : `${ignored.length} files`} that ` +
        `${ignored.length === 1 ? 'is' : 'are'} not among the seven pictures: ${ignored.join(', ')}.`);
    askForFlight(OWN_FOLDER);
  }
  addEventListener('dragover', (e) => {
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dropping');
  });
  addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    takeFiles(e.dataTransfer.files);
  });
  picker.addEventListener('change', () => {
    takeFiles(Array.from(picker.files));
    picker.value = '';
  });

  // The pictures of "your files" (platform/pictures/jpeg_browser.cpp asks here first):
  // their bytes, or the program's code for a missing (-1), unreadable (-3), empty (-4) or
  // too large (-5) file; null for a path of another folder.
  async function readOwnPicture(path, limit) {
    if (!path.startsWith(OWN_FOLDER + '/')) return null;
    const file = ownFiles.get(path.slice(OWN_FOLDER.length + 1).toLowerCase());
    if (!file) return -1;
    if (file.size === 0) return -4;
    if (file.size > limit) return -5;
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      return -3;
    }
  }

  // ---- The window ---------------------------------------------------------------------------
  let region = new Uint8Array(0);  // per window pixel: not 0 inside the window's shape
  let position = [0, 0];

  function place(x, y) {
    position = [x, y];
    canvas.style.left = x + 'px';
    canvas.style.top = y + 'px';
  }

  // The size the user chose: '1' (1x, or smaller to fit), '2' (2x when the 1x window fits,
  // else smaller to fit) or 'fit' (as large as fits); the choice is kept for the next visit.
  const SCALE_KEY = 'dunmarrow.scale';
  const MARGIN = 8;
  let scaleChoice = '1';
  try {
    const kept = localStorage.getItem(SCALE_KEY);
    if (['1', '2', 'fit'].includes(kept)) scaleChoice = kept;
  } catch (e) { /* no storage: 1x */ }
  let touchScreen = false;

  // The room the window may take: the viewport below the header (or, fullscreen, below
  // the leave button) and clear of the pad, less a margin; [left, top, width, height] in
  // screen pixels. A wide touch screen has the pad's halves beside the window, a tall one
  // the pad below it (page/index.html, #pad).
  const PAD_HEIGHT = 76;
  const PAD_SIDE = 150;
  function room() {
    const full = document.body.classList.contains('fullscreen');
    const side = touchScreen && innerWidth > innerHeight && innerWidth >= 2 * PAD_SIDE + 300;
    pad.classList.toggle('side', side);
    const top = (full ? leaveButton : header).getBoundingClientRect().bottom + (full ? 4 : MARGIN);
    const bottom = innerHeight - (touchScreen && !side ? PAD_HEIGHT : 0) - (full ? 0 : MARGIN);
    const width = innerWidth - (side ? 2 * PAD_SIDE : full ? 0 : 2 * MARGIN);
    return [scrollX, scrollY + top, Math.max(1, width), Math.max(1, bottom - top)];
  }

  function windowScale() {
    const [, , width, height] = room();
    const fit = Math.min(width / canvas.width, height / canvas.height);
    if (scaleChoice === 'fit' || document.body.classList.contains('fullscreen')) return fit;
    if (scaleChoice === '2') return fit >= 1 ? 2 : fit;
    return Math.min(1, fit);
  }

  // Whole scales keep nearest-neighbour: each window pixel is an equal square of screen
  // pixels, sharp as drawn. Other scales are smoothed: nearest-neighbour would make some
  // rows and columns a screen pixel wider than the others, which shimmers as the sky
  // scrolls and breaks the skin's lettering. Returns the shown size in screen pixels, whole
  // device pixels.
  function showScaled(s) {
    const ratio = devicePixelRatio || 1;
    const size = Number.isInteger(s) ? [canvas.width * s, canvas.height * s]
      : [Math.round(canvas.width * s * ratio) / ratio, Math.round(canvas.height * s * ratio) / ratio];
    canvas.style.width = size[0] + 'px';
    canvas.style.height = size[1] + 'px';
    canvas.classList.toggle('smooth', !Number.isInteger(s));
    return size;
  }

  // The show: centred in the page's visible area, below the header, above the pad.
  function showCentred() {
    const [shownWidth, shownHeight] = showScaled(windowScale());
    const [left, top, , height] = room();
    const middle = document.body.classList.contains('fullscreen') || touchScreen
      ? top + (height - shownHeight) / 2 : scrollY + (innerHeight - shownHeight) / 2;
    place(Math.max(0, Math.round(left + (innerWidth - shownWidth) / 2)),
          Math.max(Math.round(top), Math.round(middle)));
  }

  function chooseScale(choice) {
    scaleChoice = choice;
    try { localStorage.setItem(SCALE_KEY, choice); } catch (e) { /* kept for this visit only */ }
    for (const b of scaleButtons) b.setAttribute('aria-pressed', String(b.dataset.scale === choice));
    if (!canvas.hidden) showCentred();
  }
  for (const b of scaleButtons) {
    b.setAttribute('aria-pressed', String(b.dataset.scale === scaleChoice));
    b.addEventListener('click', () => chooseScale(b.dataset.scale));
  }
  // A resize, a turn of the phone, fullscreen on or off: the window is placed again.
  addEventListener('resize', () => { if (!canvas.hidden) showCentred(); });

  function windowPixel(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
            Math.floor((e.clientY - r.top) * canvas.height / r.height)];
  }

  function inShape(x, y) {
    return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height && region[y * canvas.width + x] !== 0;
  }

  // ---- Input --------------------------------------------------------------------------------
  const held = new Set();
  // An Esc pressed in fullscreen leaves fullscreen only (the browser's own Esc, which a page
  // may or may not see, comes just before fullscreen ends): from then on until it is let
  // go, and for a moment after fullscreen ends, Esc is not the program's.
  const ESCAPE_AFTER_FULLSCREEN_MS = 300;
  let escapeLeftFullscreen = false;
  let fullscreenLeftAt = -Infinity;
  addEventListener('keydown', (e) => {
    if (!KEYS.has(e.code) || !flying) return;
    e.preventDefault();  // the arrows steer; they do not scroll the page
    if (e.code === 'Escape' && (document.fullscreenElement || escapeLeftFullscreen ||
                                performance.now() - fullscreenLeftAt < ESCAPE_AFTER_FULLSCREEN_MS)) {
      escapeLeftFullscreen = true;
      leaveFullscreen();
      return;
    }
    held.add(e.code);
  });
  addEventListener('keyup', (e) => {
    held.delete(e.code);
    if (e.code === 'Escape') escapeLeftFullscreen = false;
  });
  addEventListener('blur', () => {
    held.clear();
    letGoOfPad();
  });

  // What held the Esc that ended a flight, and how the page then says it.
  let escapeFrom = 'keyboard';
  const ESCAPE_TEXT = {
    keyboard: 'The flight has ended: Esc was pressed.',
    pad: 'The flight has ended: End was pressed on the pad.',
    gamepad: 'The flight has ended: Back was pressed on the gamepad.',
  };

  // ---- The touch pad: each button holds its key while a finger (or any pointer) is on it,
  // several at once.
  const padHeld = new Map(Array.from(KEYS, (code) => [code, new Set()]));
  const padButtons = Array.from(pad.querySelectorAll('button'));
  function letGoOfPad() {
    for (const pointers of padHeld.values()) pointers.clear();
    for (const b of padButtons) b.classList.remove('held');
  }
  for (const b of padButtons) {
    const pointers = padHeld.get(b.dataset.key);
    const letGo = (e) => {
      pointers.delete(e.pointerId);
      b.classList.toggle('held', pointers.size > 0);
    };
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (!flying) return;
      pointers.add(e.pointerId);
      b.classList.add('held');
    });
    b.addEventListener('pointerup', letGo);
    b.addEventListener('pointercancel', letGo);
    b.addEventListener('lostpointercapture', letGo);
  }
  pad.addEventListener('contextmenu', (e) => e.preventDefault());

  // The page's words name the controls of the device: touch or keyboard.
  const KEYBOARD_WORDS = [how.textContent, chooseLabel.textContent];
  const TOUCH_WORDS = ['The pad steers: \u25C0 \u25B6 turn, \u25B2 faster, \u25BC slower, ' +
    'End ends the flight. Tap the window\'s buttons to switch its options; drag the emblem at the top left to ' +
    'move the window. To fly your own world,', 'choose its seven JPEG pictures'];
  function useTouch(on) {
    if (on === touchScreen) return;
    touchScreen = on;
    [how.textContent, chooseLabel.textContent] = on ? TOUCH_WORDS : KEYBOARD_WORDS;
    pad.hidden = !on;
    if (!canvas.hidden) showCentred();
  }
  // A device whose main pointer is a finger (a phone, a tablet); a computer with a touch
  // screen as well as a mouse, once it is touched.
  useTouch(matchMedia('(pointer: coarse)').matches);
  addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') useTouch(true); }, true);

  // ---- Gamepads (the Gamepad API, read at each key test, so a pad plugged in or out
  // during the flight counts from the next test on): the d-pad (standard mapping: buttons
  // 12 to 15) and the left stick (axes 0 and 1, past half way) hold the arrows, Back or
  // View (button 8) holds Esc.
  const STICK = 0.5;
  const GAMEPAD_BUTTONS = {ArrowUp: 12, ArrowDown: 13, ArrowLeft: 14, ArrowRight: 15, Escape: 8};
  const GAMEPAD_STICK = {ArrowUp: [1, -1], ArrowDown: [1, 1], ArrowLeft: [0, -1], ArrowRight: [0, 1]};
  function gamepads() {
    try {
      return navigator.getGamepads ? Array.from(navigator.getGamepads()).filter((g) => g && g.connected) : [];
    } catch (e) {
      return [];
    }
  }
  function gamepadHolds(code) {
    for (const g of gamepads()) {
      const button = g.mapping === 'standard' ? g.buttons[GAMEPAD_BUTTONS[code]] : null;
      if (button && button.pressed) return true;
      const stick = GAMEPAD_STICK[code];
      if (stick && g.axes.length > stick[0] && g.axes[stick[0]] * stick[1] > STICK) return true;
    }
    return false;
  }
  const showGamepadHint = () => { gamepadHint.hidden = gamepads().length === 0; };
  addEventListener('gamepadconnected', showGamepadHint);
  addEventListener('gamepaddisconnected', showGamepadHint);
  showGamepadHint();

  // ---- Fullscreen: the whole page goes fullscreen, showing only the window (and the pad
  // on a touch screen) on black, and a button to leave.
  const canFullscreen = document.fullscreenEnabled && document.documentElement.requestFullscreen;
  fullscreenButton.hidden = !canFullscreen;
  function leaveFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }
  fullscreenButton.addEventListener('click', () => {
    if (document.fullscreenElement) leaveFullscreen();
    else document.documentElement.requestFullscreen({navigationUI: 'hide'}).catch(() => {});
  });
  leaveButton.addEventListener('click', leaveFullscreen);
  document.addEventListener('fullscreenchange', () => {
    const full = document.fullscreenElement !== null;
    if (!full && document.body.classList.contains('fullscreen')) fullscreenLeftAt = performance.now();
    document.body.classList.toggle('fullscreen', full);
    if (!canvas.hidden) showCentred();
  });

  // ---- Pictures and clips --------------------------------------------------------------------
  function download(blob, extension) {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = `dunmarrow-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
      `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.${extension}`;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  // The window as it stands, the cut-away corners clear.
  saveButton.addEventListener('click', () => canvas.toBlob((blob) => blob && download(blob, 'png'), 'image/png'));

  const canRecord = typeof MediaRecorder === 'function' && typeof canvas.captureStream === 'function';
  recordButton.hidden = !canRecord;
  let recorder = null;
  let recordTimer = null;
  function showElapsed(started) {
    const seconds = Math.floor((performance.now() - started) / 1000);
    elapsed.textContent = `\u25CF ${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
  }
  function startRecording() {
    const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']
      .find((t) => MediaRecorder.isTypeSupported(t));
    if (!type) return;
    // A frame each time the program puts one on the canvas: the clip keeps the page's pace.
    const stream = canvas.captureStream();
    const chunks = [];
    recorder = new MediaRecorder(stream, {mimeType: type});
    recorder.ondataavailable = (e) => { if (e.data.size > 0) chunks.push(e.data); };
    recorder.onstop = () => {
      for (const track of stream.getTracks()) track.stop();
      if (chunks.length > 0) download(new Blob(chunks, {type: 'video/webm'}), 'webm');
    };
    recorder.start(1000);
    const started = performance.now();
    showElapsed(started);
    elapsed.hidden = false;
    recordTimer = setInterval(() => showElapsed(started), 250);
    recordButton.textContent = 'Stop';
  }
  function stopRecording() {
    if (!recorder) return;
    recorder.stop();
    recorder = null;
    clearInterval(recordTimer);
    elapsed.hidden = true;
    recordButton.textContent = 'Record';
  }
  recordButton.addEventListener('click', () => (recorder ? stopRecording() : startRecording()));

  // The end of a flight: the tools wait for the next, a clip being recorded is offered.
  function endTools() {
    flying = false;
    closeButton.hidden = true;
    stopRecording();
    leaveFullscreen();
    letGoOfPad();
    for (const tool of tools) tool.disabled = true;
  }

  const queue = [];          // [kind, button, buttons held, x, y] and where the pointer was
  let cursor = [0, 0];       // where the pointer was at the last event handed to the program
  let captured = null;       // the pointer the window captured while a button is held

  function push(kind, button, e) {
    const [x, y] = windowPixel(e);
    queue.push({fields: [kind, button, e.buttons & 7, x, y], at: [Math.round(e.pageX), Math.round(e.pageY)]});
    if (woken) woken();
  }

  canvas.addEventListener('pointerdown', (e) => {
    const [x, y] = windowPixel(e);
    // A cut-away corner is no part of the window: the press belongs to the page.
    if (!flying || !inShape(x, y) || BUTTON_VALUE[e.button] === undefined) return;
    e.preventDefault();
    try {
      canvas.setPointerCapture(e.pointerId);
      captured = e.pointerId;
    } catch (err) {
      captured = null;
    }
    push(DOWN, BUTTON_VALUE[e.button], e);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!flying) return;
    if (captured === null && !inShape(...windowPixel(e))) return;
    if (BUTTON_VALUE[e.button] !== undefined) {
      // Another button went down or up while one is held.
      push(e.buttons & BUTTON_MASK[e.button] ? DOWN : UP, BUTTON_VALUE[e.button], e);
    } else {
      push(MOVE, 0, e);
    }
  });
  canvas.addEventListener('pointerup', (e) => {
    if (!flying || BUTTON_VALUE[e.button] === undefined) return;
    if (captured === null && !inShape(...windowPixel(e))) return;
    push(UP, BUTTON_VALUE[e.button], e);
  });
  canvas.addEventListener('lostpointercapture', () => { captured = null; });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- Test mode ----------------------------------------------------------------------------
  // The script: {clockStart, passMs, passes: {P: {keys: [codes], events: [[kind, button,
  // held, x, y], ...]}}, stops: [P, ...]}. Like the replay tool's clock, the top of pass P
  // reads clockStart + (P - 1) * passMs and every later reading of the pass 21 ms more, so
  // each pass reads the clock twice and processes its messages once. The keys of pass P
  // are held for its key test, its events come in its messages, and at each stop the
  // flight waits, its frame on the canvas, until the test lets it go on.
  function makeTest(script) {
    let readings = 0;
    let pass = 0;
    let stoppedAt = 0;
    let waitingTest = null;   // resolves the test's stop() with the pass
    let letGo = null;         // resumes the flight
    let events = [];
    const test = {
      begin() {
        readings = 0;
        pass = 0;
        stoppedAt = 0;
      },
      clock() {
        const top = readings % 2 === 0;
        readings += 1;
        if (top) {
          pass += 1;
          events = ((script.passes[pass] || {}).events || []).map((fields) => ({fields, at: cursor}));
        }
        return (script.clockStart + (pass - 1) * script.passMs + (top ? 0 : 21)) % 4294967296;
      },
      keyHeld(code) { return ((script.passes[pass] || {}).keys || []).includes(code); },
      async yield() {
        await yieldToBrowser();
        if (!script.stops.includes(pass) || stoppedAt === pass) return;
        stoppedAt = pass;
        await new Promise((resolve) => {
          letGo = resolve;
          if (waitingTest) waitingTest(pass);
          waitingTest = null;
        });
      },
      nextEvent() { return events.shift(); },
      // For the test: the pass at which the flight waits next, once it waits there.
      stop() {
        if (letGo) return Promise.resolve(stoppedAt);
        return new Promise((resolve) => { waitingTest = resolve; });
      },
      resume() {
        const go = letGo;
        letGo = null;
        if (go) go();
      },
      // The canvas's pixels as the program drew them: RGBA, with the colour of every clear
      // pixel taken as black.
      pixels() {
        const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i + 3] === 0) data[i] = data[i + 1] = data[i + 2] = 0;
        }
        return data;
      },
      pass() { return pass; },
    };
    return test;
  }
  const test = new URLSearchParams(location.search).has('test') && window.dunmarrowTestFlight
    ? makeTest(window.dunmarrowTestFlight) : null;
  if (test) window.dunmarrowTest = test;

  // ---- What the program calls -------------------------------------------------------------
  const page = {
    async waitForFlight() {
      while (wanted === null) await new Promise((resolve) => { wakeFlight = resolve; });
      const folder = wanted;
      wanted = null;
      lastFolder = folder;
      closing = false;
      flying = true;
      closeButton.hidden = false;
      for (const tool of tools) tool.disabled = false;
      if (test) test.begin();
      return folder;
    },
    flightEnded(escape) {
      endTools();
      if (wanted === null) say(escape ? ESCAPE_TEXT[escapeFrom] : 'The flight was closed.', 'Fly again');
    },
    open(width, height) {
      canvas.width = width;
      canvas.height = height;
      showScaled(windowScale());
      return true;
    },
    close() {
      canvas.hidden = true;
      held.clear();
      letGoOfPad();
      queue.length = 0;
    },
    setRegion(alpha, width, height) { region = alpha; },
    present(rgba, width, height) { context.putImageData(new ImageData(rgba, width, height), 0, 0); },
    showCentred() {
      showCentred();
      canvas.hidden = false;
    },
    setTitle(text) { document.title = text; },
    showFault(text) {
      endTools();
      if (wanted === null) say(text, 'Try again', lastFolder === OWN_FOLDER);
    },
    clock() { return test ? test.clock() : Math.floor(performance.now()) % 4294967296; },
    keyHeld(code) {
      if (test) return test.keyHeld(code);
      const from = held.has(code) ? 'keyboard' : padHeld.get(code).size > 0 ? 'pad' : gamepadHolds(code) ? 'gamepad' : null;
      if (from && code === 'Escape') escapeFrom = from;
      return from !== null;
    },
    cursor() { return cursor; },
    windowPosition() { return position; },
    moveWindow(x, y) { place(x, y); },
    // The window takes the pointer as a button goes down on it (pointerdown above), before
    // the program sees the press; here it lets go when the program does.
    capture(on) {
      if (!on && captured !== null) {
        try { canvas.releasePointerCapture(captured); } catch (e) { /* already let go */ }
        captured = null;
      }
    },
    setCursor(move) { canvas.style.cursor = move ? 'move' : 'default'; },
    nextEvent() {
      if (closing) {
        closing = false;
        return [CLOSE, 0, 0, 0, 0];
      }
      if (test) queue.length = 0;  // the script is the only input
      const e = test ? test.nextEvent() : queue.shift();
      if (!e) return null;
      // An event by name ({kind: 'drop', paths}, {kind: 'keep-picture'}) goes as it is.
      if (e.kind) return e;
      cursor = e.at;
      return e.fields;
    },
    yield() { return test ? test.yield() : yieldToBrowser(); },
    // Gives the browser its turn until input comes or `ms` milliseconds have passed; at
    // once when input, or a close, is already waiting (the test mode's input is its own).
    waitForInput(ms) {
      if (test || closing || queue.length > 0) return Promise.resolve();
      return new Promise((resolve) => {
        const timer = setTimeout(() => woken(), ms);
        woken = () => {
          clearTimeout(timer);
          woken = null;
          resolve();
        };
      });
    },
  };

  // ---- Worlds made on the page (dunmarrow-worlds.js) ----------------------------------------
  const worldNote = document.getElementById('world-note');
  // Opening or closing "New world" changes the header's height: the window is placed again.
  document.getElementById('worlds').addEventListener('toggle', () => { if (!canvas.hidden) showCentred(); });
  window.dunmarrowPage = {
    // Flies the pictures of a Map from lower-case name to Blob, as if they were dropped.
    flyWorld(files) {
      ownFiles = files;
      askForFlight(OWN_FOLDER);
    },
    flyDefault() { askForFlight(PAGE_FOLDER); },
    // No flight until a world or the default one is asked for (the address names a world
    // that is still being made).
    waitForWorld() {
      if (!flying && wanted === PAGE_FOLDER) wanted = null;
    },
    note(text) {
      worldNote.textContent = text;
      worldNote.hidden = text === '';
      if (!canvas.hidden) showCentred();
    },
  };

  window.Module = {
    page,
    dunmarrowReadPicture: readOwnPicture,
    onAbort(what) {
      stopped = true;
      flying = false;
      say('Dunmarrow stopped: ' + what, 'Reload');
    },
  };
})();
