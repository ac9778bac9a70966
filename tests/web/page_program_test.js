// The viewer's web backend and start (src/platform/web/web_platform.cpp,
// src/viewer/web_main.cpp) under node, on a stand-in page that keeps what the program asks
// of it: the page's side of the contract for drops and the picture key.
//
//   - A drop is written into the program's in-memory file system under /drops/N/ and
//     queued as {kind: 'drop', paths: [...]}: an unfit world is told of through
//     Module.page.showMessage (every fault, the words of the desktop's box) and the
//     flight goes on; a fit one, its names in any case, is flown from then on; a path
//     where nothing is gets one line naming it.
//   - {kind: 'keep-picture'} hands Module.page.savePicture the window's picture and a name
//     by the date and time.
//
//   DUNMARROW_WASM_BIN=DIR node --test tests/web/page_program_test.js
//
// DUNMARROW_WASM_BIN holds dunmarrow-page-program.mjs and .wasm, the default pictures and
// the world's facts (dunmarrow-facts.json, cmake/WorldFacts.cmake).
// Under node the program decodes with libjpeg-turbo compiled to WebAssembly (the npm
// package @cwasm/jpeg-turbo), and the browser's PNG encoder is stood in for by one that
// hands back the RGBA pixels it is given, so the test sees what the program handed over.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const fs = require('fs');
const path = require('path');
const url = require('url');

const BIN = process.env.DUNMARROW_WASM_BIN;
if (!BIN) throw new Error(`DUNMARROW_WASM_BIN is not set (see the head of ${__filename})`);
const FACTS = JSON.parse(fs.readFileSync(path.join(BIN, 'dunmarrow-facts.json'), 'utf8'));
const PICTURES = FACTS.pictureNames;
const NAME = Object.fromEntries(FACTS.pictures.map((p) => [p.role, p.name]));
const escaped = (name) => name.replace(/[.]/g, '\\.');
const WIDTH = 500, HEIGHT = 420;

// The browser's encoder, stood in for: the "PNG" is the RGBA rows it was given.
globalThis.ImageData = class {
  constructor(data, width, height) { Object.assign(this, {data, width, height}); }
};
globalThis.OffscreenCanvas = class {
  getContext() { return {putImageData: (image) => { this.image = image; }}; }
  convertToBlob() { return Promise.resolve(new Blob([this.image.data])); }
};

// The stand-in page: a clock that moves 21 ms a reading (so each pass reads it twice),
// the program's presents, its messages and kept pictures, and a queue of events.
function standInPage() {
  const seen = {presents: 0, skin: [], messages: [], saved: [], ended: null, window: null};
  const queue = [];
  let readings = 0;
  let escape = false;
  const waiters = [];
  const changed = () => { for (const w of waiters.splice(0)) w(); };
  const page = {
    open: () => true,
    close() {},
    setRegion() {},
    present(rgba) {
      seen.presents += 1;
      seen.window = Uint8Array.from(rgba);
      const at = (200 * WIDTH + 4) * 4;  // the skin, left of the view
      seen.skin = Array.from(rgba.slice(at, at + 3));
      changed();
    },
    showCentred() {},
    setTitle() {},
    showFault(text) { seen.messages.push({fault: text}); changed(); },
    clock: () => (1000 + 21 * readings++) % 4294967296,
    keyHeld: (code) => escape && code === 'Escape',
    cursor: () => [0, 0],
    windowPosition: () => [0, 0],
    moveWindow() {},
    capture() {},
    setCursor() {},
    showOptions() {},
    nextEvent: () => queue.shift() || null,
    yield: () => new Promise((resolve) => setImmediate(resolve)),
    waitForInput: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    waitForFlight: async () => {
      if (page.flights++ === 0) return BIN;
      return new Promise(() => {});  // no second flight
    },
    flights: 0,
    flightEnded(byEscape) { seen.ended = byEscape; changed(); },
    showMessage(text) { seen.messages.push({text, presents: seen.presents}); changed(); },
    savePicture(bytes, fileName) { seen.saved.push({bytes: Uint8Array.from(bytes), fileName}); changed(); },
  };
  // Resolves once `done()` holds, checked after each thing the program does.
  const until = (done, what) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`timed out waiting until ${what}`)), 60000);
    const check = () => {
      if (done()) {
        clearTimeout(timer);
        resolve();
      } else {
        waiters.push(check);
      }
    };
    check();
  });
  return {page, seen, queue, until, endByEscape: () => { escape = true; }};
}

test('drops through the in-memory file system and the picture key reach the page as the contract says', async () => {
  const {page, seen, queue, until, endByEscape} = standInPage();
  // As the page starts its program: the module's factory, given the page's calls. Built
  // for node, the module asks node for its files and libraries by the names a script of
  // node's own has (require, __dirname).
  Object.assign(globalThis, {require, __dirname: BIN});
  const {default: createProgram} = await import(url.pathToFileURL(path.join(BIN, 'dunmarrow-page-program.mjs')).href);
  const wasmBinary = fs.readFileSync(path.join(BIN, 'dunmarrow-page-program.wasm'));
  const program = await createProgram({page, wasmBinary});
  const FS = () => program.FS;
  await until(() => seen.presents >= 5, 'the flight has begun');
  const ownSkin = seen.skin;

  // A folder dropped with one picture missing and a height map that is not square.
  FS().mkdirTree('/drops/1');
  for (const name of PICTURES) {
    if (name === NAME.nightSky) continue;
    const from = name === NAME.heightMap ? NAME.skin : name;
    FS().writeFile(`/drops/1/${name}`, fs.readFileSync(path.join(BIN, from)));
  }
  queue.push({kind: 'drop', paths: ['/drops/1']});
  await until(() => seen.messages.length === 1, 'the unfit world is told of');
  const told = seen.messages[0].text;
  assert.ok(told.startsWith('Dunmarrow cannot fly the dropped world.\n\nFolder: /drops/1\n'), told);
  assert.match(told, new RegExp(`${escaped(NAME.heightMap)}: height map is 500 x 420; it must be square`));
  assert.match(told, new RegExp(`${escaped(NAME.nightSky)}: file not found`));
  assert.match(told, /The flight goes on over the world it had\.$/);
  const presentsThen = seen.presents;
  await until(() => seen.presents >= presentsThen + 5, 'the flight goes on after the message');
  assert.deepEqual(seen.skin, ownSkin, 'the window keeps its own skin');

  // The seven files of another folder, one spelt as a camera would, with the night sky
  // for a skin.
  FS().mkdirTree('/drops/2');
  const files = PICTURES.map((name) => `/drops/2/${name === NAME.heightMap ? name.toUpperCase() : name}`);
  PICTURES.forEach((name, i) =>
    FS().writeFile(files[i], fs.readFileSync(path.join(BIN, name === NAME.skin ? NAME.nightSky : name))));
  queue.push({kind: 'drop', paths: files});
  await until(() => seen.skin.join() !== ownSkin.join(), 'the dropped world is flown, in its skin');
  assert.equal(seen.messages.length, 1, 'and nothing is told');

  // A path where nothing is: one line, naming it.
  queue.push({kind: 'drop', paths: ['/drops/3/nothing.jpg']});
  await until(() => seen.messages.length === 2, 'the path where nothing is is told of');
  assert.equal(seen.messages[1].text, 'Dunmarrow cannot fly the dropped world.\n\nFolder: /drops/3\n\n' +
               'nothing.jpg: not found\n\nThe flight goes on over the world it had.');

  // The picture key: the window as it stands, under a name by the date and time.
  queue.push({kind: 'keep-picture'});
  await until(() => seen.saved.length === 1, 'the picture is handed to the page');
  const [{bytes, fileName}] = seen.saved;
  assert.match(fileName, /^dunmarrow-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.png$/);
  assert.equal(bytes.length, WIDTH * HEIGHT * 4);
  const at = (200 * WIDTH + 4) * 4;
  assert.deepEqual(Array.from(bytes.slice(at, at + 3)), seen.skin, 'the window with its new skin');
  assert.equal(bytes[3], 0, 'clear outside the rounded corners');
  assert.equal(bytes[at + 3], 255);

  endByEscape();
  await until(() => seen.ended !== null, 'Esc ends the flight');
  assert.equal(seen.ended, true);
  assert.ok(seen.messages.every((m) => !m.fault), 'no start was refused');
});
