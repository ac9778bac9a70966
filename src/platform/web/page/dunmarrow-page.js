// The page of the web viewer: the window element, the input, and the flights, for the
// program built to WebAssembly (dunmarrow.js, which finds all of this as Module.page;
// platform/web/web_platform.h is its other side).
//
//   - A flight is asked for at the page's start (its pictures read from beside the
//     page), by "Fly again", and by pictures the user drops on the page or chooses; a
//     flight asked for while another runs ends that one first (a close request).
//   - The window is a canvas placed on the page. Screen pixels are the page's CSS pixels
//     from the document's top-left corner; window pixels are the canvas's own.
//   - Input is queued as it comes and handed to the program when it processes its
//     messages: keys held (while the page has the focus), pointer events over the
//     window's shape or, while a button is held, anywhere (pointer capture).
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

  function say(text, button) {
    noticeText.textContent = text;
    again.textContent = button;
    notice.hidden = false;
  }

  let stopped = false;  // the program itself stopped (Module.onAbort): only a reload helps
  again.addEventListener('click', () => (stopped ? location.reload() : askForFlight(lastFolder)));
  closeButton.addEventListener('click', requestClose);

  function takeFiles(list) {
    if (!list || list.length === 0) return;
    ownFiles = new Map();
    for (const file of list) ownFiles.set(file.name.toLowerCase(), file);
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
  addEventListener('keydown', (e) => {
    if (!KEYS.has(e.code) || !flying) return;
    held.add(e.code);
    e.preventDefault();  // the arrows steer; they do not scroll the page
  });
  addEventListener('keyup', (e) => held.delete(e.code));
  addEventListener('blur', () => held.clear());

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
      if (test) test.begin();
      return folder;
    },
    flightEnded(escape) {
      flying = false;
      closeButton.hidden = true;
      if (wanted === null) say(escape ? 'The flight has ended: Esc was pressed.' : 'The flight was closed.', 'Fly again');
    },
    open(width, height) {
      canvas.width = width;
      canvas.height = height;
      canvas.style.width = width + 'px';
      canvas.style.height = height + 'px';
      return true;
    },
    close() {
      canvas.hidden = true;
      held.clear();
      queue.length = 0;
    },
    setRegion(alpha, width, height) { region = alpha; },
    present(rgba, width, height) { context.putImageData(new ImageData(rgba, width, height), 0, 0); },
    showCentred() {
      const header = document.querySelector('header').getBoundingClientRect().bottom + scrollY;
      place(Math.max(0, Math.round(scrollX + (innerWidth - canvas.width) / 2)),
            Math.max(Math.round(header + 8), Math.round(scrollY + (innerHeight - canvas.height) / 2)));
      canvas.hidden = false;
    },
    setTitle(text) { document.title = text; },
    showFault(text) {
      flying = false;
      closeButton.hidden = true;
      if (wanted === null) say(text, 'Try again');
    },
    clock() { return test ? test.clock() : Math.floor(performance.now()) % 4294967296; },
    keyHeld(code) { return test ? test.keyHeld(code) : held.has(code); },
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
