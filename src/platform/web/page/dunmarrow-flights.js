// Flights and worlds dropped on the page: the page's side of the program's start and end
// of a flight, the notices, the world that flies, and the files a user drops or chooses.
//
//   - A flight is asked for at the page's start (the pictures beside the page, or the
//     world the address names), by "Fly again", by a world made on the page, and by
//     pictures the user drops on the page or chooses; a flight asked for while another
//     runs ends that one first (a close request).
//   - The world that flies is told to whoever listens (the worlds: the address and
//     "Download world" follow it): the default world, a world made from a seed, or the
//     user's files.
//   - A drop is handed to the program by one function, handOverDrop. The program's own
//     drop path (the desktop's checks and words: the web backend reads a drop event of
//     the files written under /drops/N/ of its file system) takes it during the flight,
//     which goes on when the world is unfit, its faults listed beside the window. Until
//     the program reads drop events, the page flies the files as a new flight, and an
//     unfit world's faults end it.
import {pictureNames as PICTURES} from './dunmarrow-facts.js';
import input from './dunmarrow-input.js';
import {enableTools} from './dunmarrow-recording.js';
import win from './dunmarrow-window.js';

export const OWN_FOLDER = 'your files';
export const PAGE_FOLDER = new URL('.', location.href).href.replace(/\/$/, '');
const DROPS = '/drops';

const notice = document.getElementById('notice');
const noticeText = document.getElementById('notice-text');
const again = document.getElementById('again');
const flyDefaultButton = document.getElementById('fly-default');
const message = document.getElementById('message');
const messageText = document.getElementById('message-text');
const closeButton = document.getElementById('close');
const picker = document.getElementById('picker');
const worldNote = document.getElementById('world-note');

let wanted = PAGE_FOLDER;    // the folder of the flight asked for, or null
let asked = {kind: 'default'};  // the world of that folder
let lastFolder = PAGE_FOLDER;
let lastWorld = asked;
let starting = null;         // the world of the flight being loaded
let wakeFlight = null;
let flying = false;          // from the program's start of a flight to its end
let ownFiles = new Map();    // the user's pictures by lower-case name
let stopped = false;         // the program itself stopped (its onAbort): only a reload helps
let program = null;          // the program's module, once it runs (its file system)
let pendingDrop = null;      // a drop handed to the program, until it flies or is refused
let drops = 0;

// ---- The world that flies -------------------------------------------------------------------
// {kind: 'default'}, {kind: 'made', seed, size, files} or {kind: 'files', files}; files a
// Map from picture name to Blob.
let current = null;
const worldListeners = [];
export function onWorld(listener) { worldListeners.push(listener); }
export function currentWorld() { return current; }
let leftOut = '';  // the line about the files of the last drop that are not pictures
function worldFlies(world) {
  current = world;
  // The address carries no world of the user's own files: "Download world" shares it.
  const said = `${leftOut}This world is your own pictures: the address does not carry it. ` +
    '"Download world" saves it to share.';
  if (world.kind === 'files') note(said);
  else if (worldNote.textContent === said) note('');
  for (const listener of worldListeners) listener(world);
}

// ---- Asking for flights ----------------------------------------------------------------------
function askForFlight(folder, world) {
  wanted = folder;
  asked = world;
  notice.hidden = true;
  message.hidden = true;
  input.requestClose();
  if (wakeFlight) {
    const wake = wakeFlight;
    wakeFlight = null;
    wake();
  }
}

export function flyDefault() { askForFlight(PAGE_FOLDER, {kind: 'default'}); }

// Flies the pictures of a Map from lower-case name to Blob: a world made on the page
// (`world` says which), or the user's own.
export function flyFiles(files, world = {kind: 'files'}) {
  ownFiles = files;
  askForFlight(OWN_FOLDER, {...world, files});
}

// No flight until a world or the default one is asked for (the address names a world
// that is still being made).
export function waitForWorld() {
  if (!flying && wanted === PAGE_FOLDER) wanted = null;
}

// One line of the page about worlds ('' clears it).
export function note(text) {
  worldNote.textContent = text;
  worldNote.hidden = text === '';
}

// ---- Notices -------------------------------------------------------------------------------
// The end of a flight or a fault that stops its start, with what to do next: the same
// world again, or for the user's own files, others chosen, or the default world.
function say(text, button, ownWorld = false) {
  noticeText.textContent = text;
  again.textContent = button;
  again.dataset.choose = String(ownWorld);
  flyDefaultButton.hidden = !ownWorld;
  notice.hidden = false;
}
again.addEventListener('click', () => {
  if (stopped) location.reload();
  else if (again.dataset.choose === 'true') picker.click();
  else askForFlight(lastFolder, lastWorld);
});
flyDefaultButton.addEventListener('click', flyDefault);
closeButton.addEventListener('click', () => input.requestClose());
document.getElementById('message-again').addEventListener('click', () => picker.click());
document.getElementById('message-close').addEventListener('click', () => { message.hidden = true; });

// ---- Drops ---------------------------------------------------------------------------------
// The files of a drop: [{file, path}] with each file's path in the drop ('name', or
// 'folder/name' for a folder dropped whole, whose files directly inside it count, as the
// desktop takes a dropped folder). What the drop holds is read before the drop event ends.
async function droppedFiles(transfer) {
  const files = Array.from(transfer.files || [], (file) => ({file, path: file.name}));
  const entries = Array.from(transfer.items || [], (item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  if (!entries.some((entry) => entry && entry.isDirectory)) return files;
  const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
  const found = [];
  for (const entry of entries) {
    if (!entry) continue;
    if (entry.isFile) {
      found.push({file: await fileOf(entry), path: entry.name});
      continue;
    }
    const reader = entry.createReader();
    for (let batch; (batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject))).length > 0;) {
      for (const inner of batch) if (inner.isFile) found.push({file: await fileOf(inner), path: `${entry.name}/${inner.name}`});
    }
  }
  return found;
}

// The page's own way with a drop, until the program takes drop events: the seven
// pictures among the files by name whatever its case (cameras and Windows write
// "Altitude.JPG"), the others left and named, flown as a new flight.
function flyDroppedFiles(list) {
  const files = new Map();
  const ignored = [];
  for (const {file, path} of list) {
    const name = file.name.toLowerCase();
    if (PICTURES.includes(name) && !files.has(name)) files.set(name, file);
    else ignored.push(path);
  }
  leftOut = ignored.length === 0 ? ''
    : `Left out ${ignored.length === 1 ? 'one file' : `${ignored.length} files`} that ` +
      `${ignored.length === 1 ? 'is' : 'are'} not among the seven pictures: ${ignored.join(', ')}. `;
  note(leftOut.trim());
  flyFiles(files);
}

// The program's own drop path: the files written as they are under a fresh /drops/N/ of
// the program's file system, and a drop event naming them (a folder dropped whole by its
// path); with no flight running, a flight on that folder.
async function dropForProgram(list) {
  const FS = program.FS;
  const folder = `${DROPS}/${++drops}`;
  FS.mkdirTree(folder);
  const paths = new Set();
  for (const {file, path} of list) {
    const slash = path.indexOf('/');
    if (slash >= 0) {
      FS.mkdirTree(`${folder}/${path.slice(0, slash)}`);
      paths.add(`${folder}/${path.slice(0, slash)}`);
    } else {
      paths.add(`${folder}/${path}`);
    }
    FS.writeFile(`${folder}/${path}`, new Uint8Array(await file.arrayBuffer()));
  }
  const world = {kind: 'files', files: new Map(list.map(({file}) => [file.name.toLowerCase(), file]))};
  if (!flying) {
    askForFlight(paths.size === 1 && list.some(({path}) => path.includes('/')) ? [...paths][0] : folder, world);
    return;
  }
  pendingDrop = world;
  input.pushEvent({kind: 'drop', paths: [...paths]});
}

// The one place a drop goes to the program.
function handOverDrop(list) {
  flyDroppedFiles(list);
}

async function takeDrop(list) {
  if (list.length === 0) return;
  message.hidden = true;
  handOverDrop(list);
}

addEventListener('dragover', (e) => {
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('dropping');
});
addEventListener('dragleave', () => document.body.classList.remove('dropping'));
addEventListener('drop', async (e) => {
  e.preventDefault();
  document.body.classList.remove('dropping');
  let list;
  try {
    list = await droppedFiles(e.dataTransfer);
  } catch (error) {
    note(`The dropped files cannot be read: ${error.message}`);
    return;
  }
  takeDrop(list);
});
picker.addEventListener('change', () => {
  takeDrop(Array.from(picker.files, (file) => ({file, path: file.name})));
  picker.value = '';
});
document.getElementById('choose').addEventListener('click', () => picker.click());

// The pictures of "your files" (platform/pictures/jpeg_browser.cpp asks here first), and
// of the drops written into the program's file system: their bytes, or the program's
// code for a missing (-1), unreadable (-3), empty (-4) or too large (-5) file; null for a
// path of another folder.
async function readOwnPicture(path, limit) {
  if (path.startsWith(DROPS + '/') && program) {
    let bytes;
    try {
      bytes = program.FS.readFile(path);
    } catch (e) {
      return -1;
    }
    return bytes.length === 0 ? -4 : bytes.length > limit ? -5 : bytes;
  }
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

// ---- The end of a flight ----------------------------------------------------------------------
const ESCAPE_TEXT = {
  keyboard: 'The flight has ended: Esc was pressed.',
  pad: 'The flight has ended: End was pressed on the pad.',
  gamepad: 'The flight has ended: Back was pressed on the gamepad.',
};

function endFlight() {
  flying = false;
  pendingDrop = null;
  closeButton.hidden = true;
  enableTools(false);
  win.leaveFullscreen();
  input.setActive(false);
}

// ---- What the program calls ---------------------------------------------------------------------
export const flightCalls = {
  async waitForFlight() {
    while (wanted === null) await new Promise((resolve) => { wakeFlight = resolve; });
    const folder = wanted;
    starting = asked;
    wanted = null;
    lastFolder = folder;
    lastWorld = asked;
    flying = true;
    closeButton.hidden = false;
    enableTools(true);
    input.setActive(true);
    return folder;
  },
  flightEnded(escape) {
    endFlight();
    if (wanted === null) say(escape ? ESCAPE_TEXT[input.escapeFrom] : 'The flight was closed.', 'Fly again');
  },
  // The window shows: the world of the flight that starts flies.
  showCentred() {
    if (starting) worldFlies(starting);
    starting = null;
  },
  // The program sets the window's title as it loads a world; during a flight, the world
  // of a drop it took.
  setTitle(text) {
    document.title = text;
    if (flying && pendingDrop) worldFlies(pendingDrop);
    pendingDrop = null;
  },
  showFault(text) {
    endFlight();
    starting = null;
    if (wanted === null) say(text, 'Try again', lastWorld.kind === 'files');
  },
  // A drop the program cannot fly: its faults beside the window, and the flight goes on.
  showMessage(text) {
    pendingDrop = null;
    messageText.textContent = text;
    message.hidden = false;
  },
};

// The program's module once it runs; and what happens when it stops of itself.
export function programStarted(module) { program = module; }
export function programStopped(what) {
  stopped = true;
  endFlight();
  say('Dunmarrow stopped: ' + what, 'Reload');
}

export {readOwnPicture, dropForProgram};
