// Worlds: made on the page from a seed and a size by the world generator in a Web Worker
// (dunmarrow-worldgen-worker.js), carried by the page's address, and saved as one zip of
// the seven pictures for the desktop viewers.
//
//   - The address always says which world flies: a world made from a seed carries
//     #seed=S&size=N, and a reload or a link makes it again, byte for byte; the default
//     world and a world of the user's own files carry none (a reload flies the default
//     world), and the page says that "Download world" shares the user's world.
//   - "New world" opens on a seed and a size; "Make it" puts them in the address; a
//     change of the address, and an address that carries a world when the page opens,
//     makes that world and flies it. "Default world" takes the world out of the address
//     and flies the pictures beside the page again.
//   - Bad values in the address get one line on the page, and the default world flies.
//   - While a world is made the flight goes on; a progress bar shows how far the
//     generator has come. A new request ends the one still running.
//   - "Download world" saves the seven pictures of the world that flies.
import {pageMapSide, pictureNames as PICTURES, seed} from './dunmarrow-facts.js';
import {PAGE_FOLDER, currentWorld, flyDefault, flyFiles, note, onWorld, waitForWorld} from './dunmarrow-flights.js';
import {download} from './dunmarrow-recording.js';

// The sides New world offers, the one it offers first, and the seeds (src/base/world.h,
// as the build writes it for the page).
const PAGE_SIZES = pageMapSide.choices, DEFAULT_SIZE = pageMapSide.default, MAX_SEED = seed.max;

const panel = document.getElementById('worlds');
const panelButton = document.getElementById('new-world-open');
const seedInput = document.getElementById('world-seed');
const sizeInput = document.getElementById('world-size');
const makeButton = document.getElementById('new-world');
const defaultButton = document.getElementById('default-world');
const downloadButton = document.getElementById('download-world');
const progress = document.getElementById('world-progress');

// ---- The address ------------------------------------------------------------------------
// The world the address asks for: {seed, size}, null for none, or {fault} for values
// that name no world.
function worldOfAddress() {
  const hash = location.hash.replace(/^#/, '');
  if (hash === '') return null;
  const fields = new URLSearchParams(hash);
  const seedText = fields.get('seed');
  const sizeText = fields.get('size') ?? String(DEFAULT_SIZE);
  if (seedText === null) return {fault: 'the address names no seed (#seed=S&size=N)'};
  if (!/^[0-9]{1,10}$/.test(seedText) || Number(seedText) > MAX_SEED) {
    return {fault: `the address's seed "${seedText}" is not a whole number from 0 to ${MAX_SEED}`};
  }
  if (!/^[0-9]{1,5}$/.test(sizeText) || !PAGE_SIZES.includes(Number(sizeText))) {
    return {fault: `the address's size "${sizeText}" is not one of ${PAGE_SIZES.join(', ')}`};
  }
  return {seed: Number(seedText), size: Number(sizeText)};
}

const addressOf = (seed, size) => `#seed=${seed}&size=${size}`;
const withoutWorld = () => location.pathname + location.search;

// ---- Making a world -----------------------------------------------------------------------
let worker = null;

function stopMaking() {
  if (worker) worker.terminate();
  worker = null;
  progress.hidden = true;
}

function makeWorld(seed, size) {
  stopMaking();
  seedInput.value = String(seed);
  sizeInput.value = String(size);
  note(`Making the world of seed ${seed}, ${size} x ${size}...`);
  progress.value = 0;
  progress.removeAttribute('value');  // moving without a figure until the first report
  progress.hidden = false;
  const started = performance.now();
  const own = new Worker(new URL('dunmarrow-worldgen-worker.js', import.meta.url), {type: 'module'});
  worker = own;
  own.onmessage = (e) => {
    if (worker !== own) return;
    if (e.data.progress !== undefined) {
      progress.value = e.data.progress;
      return;
    }
    stopMaking();
    if (e.data.fault) {
      note(`The world of seed ${seed} could not be made: ${e.data.fault}`);
      return;
    }
    const files = new Map(e.data.files.map((f) => [f.name, new Blob([f.bytes], {type: 'image/jpeg'})]));
    made = {seed, size, files, seconds: (performance.now() - started) / 1000};
    note('');
    flyFiles(files, {kind: 'made', seed, size});
  };
  own.onerror = (e) => {
    if (worker !== own) return;
    stopMaking();
    note(`The world of seed ${seed} could not be made: ${e.message || 'the generator did not start'}`);
  };
  own.postMessage({seed, size});
}
let made = null;  // the world made last: {seed, size, files, seconds}, for the tests

// Flies what the address says: its world, or the default one (with a line when the
// address is wrong).
function followAddress() {
  const world = worldOfAddress();
  if (world === null) return false;
  if (world.fault) {
    stopMaking();
    note(`No world from this address: ${world.fault}. Flying the default world.`);
    return false;
  }
  makeWorld(world.seed, world.size);
  return true;
}

addEventListener('hashchange', () => {
  if (!followAddress()) backToDefault(false);
});

function backToDefault(clearNote = true) {
  stopMaking();
  if (location.hash !== '') history.pushState(null, '', withoutWorld());
  if (clearNote) note('');
  flyDefault();
}

makeButton.addEventListener('click', () => {
  const seedText = seedInput.value.trim();
  if (!/^[0-9]{1,10}$/.test(seedText) || Number(seedText) > MAX_SEED) {
    note(`The seed must be a whole number from 0 to ${MAX_SEED}.`);
    return;
  }
  const address = addressOf(Number(seedText), Number(sizeInput.value));
  if (location.hash === address) makeWorld(Number(seedText), Number(sizeInput.value));
  else location.hash = address;  // hashchange makes it
});
defaultButton.addEventListener('click', () => backToDefault());
panelButton.addEventListener('click', () => {
  panel.hidden = !panel.hidden;
  panelButton.setAttribute('aria-expanded', String(!panel.hidden));
  if (!panel.hidden) seedInput.focus();
});

// ---- The world that flies, in the address -------------------------------------------------
onWorld((world) => {
  defaultButton.hidden = world.kind === 'default';
  downloadButton.disabled = false;
  if (world.kind === 'made') return;  // its address made it
  stopMaking();
  if (location.hash !== '') history.replaceState(null, '', withoutWorld());
});

// ---- Saving a world -----------------------------------------------------------------------
downloadButton.addEventListener('click', async () => {
  const world = currentWorld();
  if (!world) return;
  const entries = [];
  for (const name of PICTURES) {
    const blob = world.files ? world.files.get(name) : await (await fetch(`${PAGE_FOLDER}/${name}`)).blob();
    entries.push({name, bytes: new Uint8Array(await blob.arrayBuffer())});
  }
  const name = world.kind === 'made' ? `dunmarrow-world-${world.seed}-${world.size}.zip`
    : world.kind === 'files' ? 'dunmarrow-world-yours.zip' : 'dunmarrow-world-default.zip';
  download(storedZip(entries), name);
});

// A zip archive that stores its files as they are (JPEGs do not shrink further): local
// headers, the files, the central directory and its end record, all little-endian. The
// files' times are the archive format's earliest (1980-01-01 00:00).
function storedZip(entries) {
  const parts = [];
  const directory = [];
  let offset = 0;
  const encoder = new TextEncoder();
  for (const {name, bytes} of entries) {
    const nameBytes = encoder.encode(name);
    const crc = crc32(bytes);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 10, true);          // version needed: 1.0
    local.setUint16(8, 0, true);           // stored
    local.setUint16(12, 0x21, true);       // date: 1980-01-01
    local.setUint32(14, crc, true);
    local.setUint32(18, bytes.length, true);
    local.setUint32(22, bytes.length, true);
    local.setUint16(26, nameBytes.length, true);
    parts.push(local, nameBytes, bytes);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 10, true);
    central.setUint16(6, 10, true);
    central.setUint16(14, 0x21, true);
    central.setUint32(16, crc, true);
    central.setUint32(20, bytes.length, true);
    central.setUint32(24, bytes.length, true);
    central.setUint16(28, nameBytes.length, true);
    central.setUint32(42, offset, true);
    directory.push(central, nameBytes);
    offset += 30 + nameBytes.length + bytes.length;
  }
  const directorySize = directory.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, directorySize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...directory, end], {type: 'application/zip'});
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// ---- Start --------------------------------------------------------------------------------
for (const size of PAGE_SIZES) {
  sizeInput.add(new Option(`${size} x ${size}`, String(size), size === DEFAULT_SIZE, size === DEFAULT_SIZE));
}
seedInput.value = String(crypto.getRandomValues(new Uint32Array(1))[0]);

// For the tests: the world made last ({seed, size, files, seconds}).
export function madeLast() { return made; }

// An address that names a world: the first flight waits for it instead of starting on
// the default pictures.
if (followAddress()) waitForWorld();
