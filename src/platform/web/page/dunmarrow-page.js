// The page of the web viewer: it starts the program built to WebAssembly (the module
// factory of dunmarrow-simd.js or dunmarrow.js) and gives it the page's calls as its
// `page` (platform/web/web_platform.cpp is their other side):
//
//   dunmarrow-window.js      the window: the canvas, its size, its place, fullscreen
//   dunmarrow-input.js       keys, the pointer, the pad, the page's option buttons, gamepads
//   dunmarrow-flights.js     the start and end of flights, notices, drops, the world that flies
//   dunmarrow-worlds.js      worlds made from a seed, the address, "Download world"
//   dunmarrow-recording.js   "Save picture", "Record", downloads
//   dunmarrow-offline.js     the service worker that keeps the site for flights offline
//   dunmarrow-test-mode.js   the test mode, loaded only when the address asks for it
//
// Here too: the menu of small screens and the help.
import {flightCalls, programStarted, programStopped, readOwnPicture} from './dunmarrow-flights.js';
import input from './dunmarrow-input.js';
import {keepOffline} from './dunmarrow-offline.js';
import {download, savePicture} from './dunmarrow-recording.js';
import win from './dunmarrow-window.js';
import './dunmarrow-worlds.js';

// ---- The menu and the help ---------------------------------------------------------------------
const bar = document.getElementById('bar');
const menuButton = document.getElementById('menu-button');
function openMenu(open) {
  bar.classList.toggle('open', open);
  menuButton.setAttribute('aria-expanded', String(open));
}
menuButton.addEventListener('click', () => openMenu(!bar.classList.contains('open')));
// A tool chosen from the menu closes it; so does a press anywhere else.
document.getElementById('menu').addEventListener('click', (e) => { if (e.target.closest('button')) openMenu(false); });
addEventListener('pointerdown', (e) => { if (!bar.contains(e.target)) openMenu(false); });
addEventListener('keydown', (e) => { if (e.key === 'Escape' && bar.classList.contains('open')) openMenu(false); });

const help = document.getElementById('help');
document.getElementById('help-button').addEventListener('click', () => help.showModal());
document.getElementById('help-close').addEventListener('click', () => help.close());

// ---- Yielding to the browser ------------------------------------------------------------------
// A message to itself: the browser runs its input and painting in between and comes back
// at once, with none of the timers' clamping.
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

// ---- F12 and "Save picture": a picture of the window, downloaded -----------------------------
// The program's own F12 (a keep-picture event, whose PNG comes back through
// page.savePicture) once the web backend reads that event; the canvas until then.
function keepPicture() {
  savePicture();
}
input.onKeepPicture(keepPicture);

// ---- The program's calls ------------------------------------------------------------------------
const page = {
  open: win.open,
  close: win.hide,
  setRegion: win.setRegion,
  present: win.present,
  showCentred() {
    win.showCentred();
    flightCalls.showCentred();
  },
  setTitle: flightCalls.setTitle,
  showFault: flightCalls.showFault,
  showMessage: flightCalls.showMessage,
  showOptions: input.showOptions,
  savePicture(bytes, fileName) { download(new Blob([bytes], {type: 'image/png'}), fileName); },
  waitForFlight: flightCalls.waitForFlight,
  flightEnded: flightCalls.flightEnded,
  clock() { return Math.floor(performance.now()) % 4294967296; },
  keyHeld: input.keyHeld,
  cursor: input.cursor,
  windowPosition: win.windowPosition,
  moveWindow: win.moveWindow,
  capture: input.capture,
  setCursor: win.setCursor,
  nextEvent: input.nextEvent,
  yield: yieldToBrowser,
  waitForInput: input.waitForInput,
};

// ---- The program: with SIMD where the browser validates it -------------------------------------
// The build made with WebAssembly SIMD (dunmarrow-simd.js), where its terrain cast runs
// four columns at a time, when this browser validates a SIMD module; the plain build
// (dunmarrow.js) otherwise. Both draw the same bytes. The check compiles nothing and
// fetches nothing: a browser without SIMD never starts a load that fails.
function simdValidates() {
  // The smallest module that needs SIMD: one function () -> v128 that splats 0 into
  // sixteen bytes and counts their bits (i32.const 0, i8x16.splat, i8x16.popcnt).
  const simdModule = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // types: () -> v128
    0x03, 0x02, 0x01, 0x00,                          // functions: one of type 0
    0x0a, 0x0a, 0x01, 0x08, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0xfd, 0x62, 0x0b,  // its code
  ]);
  try {
    return typeof WebAssembly === 'object' && WebAssembly.validate(simdModule);
  } catch (e) {
    return false;
  }
}

async function start() {
  const search = new URLSearchParams(location.search);
  const testing = search.has('test');
  // The offline copy first: a newer version of the site is taken now, before any of this
  // one's program is loaded. (The test mode's flights are not the site's to keep.)
  if (!testing) await keepOffline();
  if (testing) {
    const {testFlight, testMode} = await import('./dunmarrow-test-mode.js');
    const flight = await testFlight();
    if (flight) {
      const test = testMode(flight, yieldToBrowser);
      Object.assign(page, test.calls);
      page.waitForFlight = async () => {
        const folder = await flightCalls.waitForFlight();
        test.begin();
        return folder;
      };
    }
  }
  // The test mode may ask for the plain build where SIMD validates (?test&build=plain).
  const simd = simdValidates() && !(testing && search.get('build') === 'plain');
  const {default: createDunmarrow} = await import(simd ? './dunmarrow-simd.js' : './dunmarrow.js');
  const program = await createDunmarrow({
    page,
    dunmarrowReadPicture: readOwnPicture,
    onAbort: programStopped,
  });
  programStarted(program);
}

start().catch((e) => programStopped(String(e && e.message ? e.message : e)));
