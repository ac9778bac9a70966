// The window on the page: a canvas placed on the page, its shape, its size on the screen
// and its place, fullscreen.
//
//   - Screen pixels are the page's CSS pixels from the document's top-left corner; window
//     pixels are the canvas's own. Pointer positions are turned into window pixels by the
//     canvas's shown size, so the mouse areas are exact at every scale.
//   - The room for the window is the page's stage (#stage in index.html), which the page's
//     layout leaves free of the bar, the notes, the options and the pad. The window shows
//     as large as fits there on a touch screen; with a mouse at 1x when it fits, or at the
//     size the user chose (1x, 2x or "fit", kept in local storage), and scaled down to fit
//     when it does not. It is placed again, centred, whenever the room changes.
//   - Wherever the program moves it (a drag of the emblem), at least the emblem stays on
//     the visible page, so the window can always be dragged back.
//   - Fullscreen shows the whole page fullscreen with only the window (and on a touch
//     screen the pad and the options) on black, and a button to leave.
const canvas = document.getElementById('window');
const context = canvas.getContext('2d');
const stage = document.getElementById('stage');
const scaleGroup = document.getElementById('scale');
const scaleButtons = Array.from(scaleGroup.querySelectorAll('button'));
const fullscreenButton = document.getElementById('fullscreen');
const leaveButton = document.getElementById('leave');

let region = new Uint8Array(0);  // per window pixel: not 0 inside the window's shape
let position = [0, 0];
let drag = null;                 // the emblem's area in window pixels, once the program tells it

// ---- The size on the screen -------------------------------------------------------------

// The size the user chose: '1' (1x, or smaller to fit), '2' (2x when the 1x window fits,
// else smaller to fit) or 'fit' (as large as fits); the choice is kept for the next visit.
// A touch screen shows the window as large as fits unless the user chose otherwise.
const SCALE_KEY = 'dunmarrow.scale';
let scaleChoice = null;
try {
  const kept = localStorage.getItem(SCALE_KEY);
  if (['1', '2', 'fit'].includes(kept)) scaleChoice = kept;
} catch (e) { /* no storage: the default */ }
let touchScreen = false;

const fullscreen = () => document.body.classList.contains('fullscreen');

// The room the window may take: [left, top, width, height] in screen pixels.
function room() {
  const r = stage.getBoundingClientRect();
  return [scrollX + r.left, scrollY + r.top, Math.max(1, r.width), Math.max(1, r.height)];
}

function chosenScale() { return scaleChoice || (touchScreen ? 'fit' : '1'); }

function windowScale() {
  const [, , width, height] = room();
  const fit = Math.min(width / canvas.width, height / canvas.height);
  const choice = chosenScale();
  if (choice === 'fit' || fullscreen()) return fit;
  if (choice === '2') return fit >= 1 ? 2 : fit;
  return Math.min(1, fit);
}

// The Size buttons offer a choice only where there is one: where the window fits at 1x.
function showScaleChoice() {
  const [, , width, height] = room();
  scaleGroup.hidden = Math.min(width / canvas.width, height / canvas.height) < 1;
  for (const b of scaleButtons) b.setAttribute('aria-pressed', String(b.dataset.scale === chosenScale()));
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

function shownScale() { return canvas.getBoundingClientRect().width / canvas.width || 1; }

// ---- The place on the page -------------------------------------------------------------

// Puts the window's top-left corner at (x, y), moved as little as needed to keep the
// emblem whole on the visible page.
function place(x, y) {
  if (drag) {
    const s = shownScale();
    const view = document.documentElement;
    const clamp = (v, first, span, low, size) =>
      Math.min(Math.max(v, Math.ceil(low - first * s)), Math.floor(low + size - (first + span) * s));
    x = clamp(x, drag.left, drag.width, scrollX, view.clientWidth);
    y = clamp(y, drag.top, drag.height, scrollY, view.clientHeight);
  }
  position = [x, y];
  canvas.style.left = x + 'px';
  canvas.style.top = y + 'px';
}

// Centred in the room.
function showCentred() {
  showScaleChoice();
  const [shownWidth, shownHeight] = showScaled(windowScale());
  const [left, top, width, height] = room();
  place(Math.max(0, Math.round(left + (width - shownWidth) / 2)), Math.max(Math.round(top),
        Math.round(top + (height - shownHeight) / 2)));
}

function placeAgain() { if (!canvas.hidden) showCentred(); }

function chooseScale(choice) {
  scaleChoice = choice;
  try { localStorage.setItem(SCALE_KEY, choice); } catch (e) { /* kept for this visit only */ }
  showScaleChoice();
  placeAgain();
}
for (const b of scaleButtons) b.addEventListener('click', () => chooseScale(b.dataset.scale));

// A resize, a turn of the phone, fullscreen on or off, a panel opened above the stage:
// the window is placed again.
new ResizeObserver(placeAgain).observe(stage);
addEventListener('resize', placeAgain);

// ---- Fullscreen ------------------------------------------------------------------------------

const canFullscreen = Boolean(document.fullscreenEnabled && document.documentElement.requestFullscreen);
fullscreenButton.hidden = !canFullscreen;
let fullscreenLeftAt = -Infinity;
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
  if (!full && fullscreen()) fullscreenLeftAt = performance.now();
  document.body.classList.toggle('fullscreen', full);
  placeAgain();
});

// ---- What the input and the program ask of the window -----------------------------------

function windowPixel(e) {
  const r = canvas.getBoundingClientRect();
  return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
          Math.floor((e.clientY - r.top) * canvas.height / r.height)];
}

function inShape(x, y) {
  return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height && region[y * canvas.width + x] !== 0;
}

// The screen pixel over window pixel (x, y).
function screenPixel(x, y) {
  const s = shownScale();
  return [Math.round(position[0] + (x + 0.5) * s), Math.round(position[1] + (y + 0.5) * s)];
}

const win = {
  canvas,
  context,
  windowPixel,
  inShape,
  screenPixel,
  placeAgain,
  leaveFullscreen,
  // Whether an Esc now belongs to fullscreen (the browser's own Esc, which a page may or
  // may not see, comes just before fullscreen ends).
  fullscreenEscape(ms) { return document.fullscreenElement !== null || performance.now() - fullscreenLeftAt < ms; },
  setTouchScreen(on) {
    touchScreen = on;
    placeAgain();
  },
  setDragArea(area) { drag = area; },
  hide() { canvas.hidden = true; },

  // The program's calls (platform/web/web_platform.cpp, through the page's calls).
  open(width, height) {
    canvas.width = width;
    canvas.height = height;
    showScaled(windowScale());
    return true;
  },
  setRegion(alpha, width, height) { region = alpha; },
  present(rgba, width, height) { context.putImageData(new ImageData(rgba, width, height), 0, 0); },
  showCentred() {
    canvas.hidden = false;
    showCentred();
  },
  windowPosition() { return position; },
  moveWindow(x, y) { place(x, y); },
  setCursor(move) { canvas.style.cursor = move ? 'move' : 'default'; },
};

export default win;
