// The input: keys, the pointer over the window, the touch pad, the page's option buttons
// and gamepads, queued as it comes and handed to the program when it processes its
// messages.
//
//   - A key counts as held when the keyboard holds it (while the page has the focus), a
//     finger (or any pointer) is on its button of the pad, or a gamepad holds it (d-pad
//     or left stick for the arrows, Back or View for Esc). An Esc that leaves fullscreen
//     is not the program's key.
//   - The pad's End stands apart from the steering and asks for a hold or a second tap
//     before it holds Esc for the program: one slip of a thumb does not end the flight.
//   - Pointer events over the window's shape, or anywhere while a button is held (pointer
//     capture), reach the program in window pixels.
//   - The page's option buttons, one for each of the window's (a finger's size where the
//     window's are small), show their lamps and send the program the click the window's
//     own button takes: a left press and release in the middle of its area.
//   - F12 keeps a picture of the window (the page's flights say how).
import win from './dunmarrow-window.js';

const KEYS = new Set(['Escape', 'ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown']);
// The program's value of each of the browser's buttons (0 left, 1 middle, 2 right); the
// browser's mask of buttons held (1 left, 2 right, 4 middle) is already the program's sum.
const BUTTON_VALUE = [1, 4, 2];
const BUTTON_MASK = [1, 4, 2];
// Event kinds as the program reads them.
export const DOWN = 0, UP = 1, MOVE = 2, CLOSE = 3;

const canvas = win.canvas;
const pad = document.getElementById('pad');
const endButton = document.getElementById('end');
const options = document.getElementById('options');
const gamepadHint = document.getElementById('gamepad');

let active = false;        // from the program's start of a flight to its end
let closing = false;       // a close request waits for the program
let woken = null;          // ends a wait for input (waitForInput) when input comes
const queue = [];          // {fields: [kind, button, buttons held, x, y], at: [x, y]} or {kind, ...}
let cursor = [0, 0];       // where the pointer was at the last event handed to the program
let captured = null;       // the pointer the window captured while a button is held
let keepPicture = () => {};

function wake() { if (woken) woken(); }

// ---- Keys ----------------------------------------------------------------------------------
const held = new Set();
// An Esc pressed in fullscreen leaves fullscreen only: from then on until it is let go,
// and for a moment after fullscreen ends, Esc is not the program's.
const ESCAPE_AFTER_FULLSCREEN_MS = 300;
let escapeLeftFullscreen = false;
addEventListener('keydown', (e) => {
  if (!active) return;
  if (e.code === 'F12') {
    e.preventDefault();
    if (!e.repeat) keepPicture();
    return;
  }
  if (!KEYS.has(e.code)) return;
  e.preventDefault();  // the arrows steer; they do not scroll the page
  if (e.code === 'Escape' && (escapeLeftFullscreen || win.fullscreenEscape(ESCAPE_AFTER_FULLSCREEN_MS))) {
    escapeLeftFullscreen = true;
    win.leaveFullscreen();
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

// What held the Esc that ended a flight.
let escapeFrom = 'keyboard';

// ---- The touch pad: each steering button holds its key while a finger (or any pointer)
// is on it, several at once.
const padHeld = new Map(Array.from(KEYS, (code) => [code, new Set()]));
const padButtons = Array.from(pad.querySelectorAll('button[data-key]'));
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
    if (!active) return;
    pointers.add(e.pointerId);
    b.classList.add('held');
  });
  b.addEventListener('pointerup', letGo);
  b.addEventListener('pointercancel', letGo);
  b.addEventListener('lostpointercapture', letGo);
}
pad.addEventListener('contextmenu', (e) => e.preventDefault());

// ---- End: held for END_HOLD_MS, or tapped twice within END_AGAIN_MS, it holds Esc until
// the flight ends. The first tap asks for the second in words.
const END_HOLD_MS = 600, END_AGAIN_MS = 3000;
const END_WORDS = endButton.textContent;
let endAsked = 0;          // when the first tap came (0: none waiting)
let endHoldTimer = null;
let ending = false;        // End has held Esc for the program
function resetEnd() {
  clearTimeout(endHoldTimer);
  endHoldTimer = null;
  endAsked = 0;
  ending = false;
  endButton.textContent = END_WORDS;
  endButton.classList.remove('asking', 'held');
}
function end() {
  clearTimeout(endHoldTimer);
  ending = true;
  endButton.classList.add('held');
  wake();
}
// The first tap (or a press let go too soon) asks for the second.
function askAgain() {
  clearTimeout(endHoldTimer);
  endHoldTimer = null;
  endAsked = performance.now();
  endButton.textContent = 'Tap again to end';
  endButton.classList.add('asking');
  const asked = endAsked;
  setTimeout(() => { if (!ending && endAsked === asked) resetEnd(); }, END_AGAIN_MS);
}
const endRequested = () => endAsked !== 0 && performance.now() - endAsked < END_AGAIN_MS;
endButton.addEventListener('pointerdown', (e) => {
  e.preventDefault();
  if (!active || ending) return;
  if (endRequested()) end();
  else endHoldTimer = setTimeout(end, END_HOLD_MS);
});
endButton.addEventListener('pointerup', () => { if (active && !ending && endHoldTimer !== null) askAgain(); });
endButton.addEventListener('pointercancel', () => { if (!ending) resetEnd(); });
endButton.addEventListener('contextmenu', (e) => e.preventDefault());
// With a keyboard (Enter or Space on the focused button) End asks for the second press alike.
endButton.addEventListener('click', (e) => {
  if (e.detail !== 0 || !active || ending) return;  // a pointer's click: its press and release did it
  if (endRequested()) end();
  else askAgain();
});

// ---- The page's option buttons -----------------------------------------------------------
let optionButtons = [];
// Makes the buttons once, from the program's own names, and shows each lamp's state.
function showOptions(list, dragArea) {
  win.setDragArea(dragArea);
  if (optionButtons.length !== list.length) {
    options.replaceChildren();
    optionButtons = list.map((option, i) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = option.name;
      b.addEventListener('click', () => clickOption(i));
      options.append(b);
      return b;
    });
  }
  list.forEach((option, i) => {
    optionButtons[i].dataset.middle = [option.area.left + Math.floor(option.area.width / 2),
                                       option.area.top + Math.floor(option.area.height / 2)].join(',');
    optionButtons[i].setAttribute('aria-pressed', String(option.lit));
  });
}
function clickOption(i) {
  if (!active) return;
  const [x, y] = optionButtons[i].dataset.middle.split(',').map(Number);
  const at = win.screenPixel(x, y);
  queue.push({fields: [DOWN, 1, 1, x, y], at}, {fields: [UP, 1, 0, x, y], at});
  wake();
}

// ---- Gamepads (the Gamepad API, read at each key test, so a pad plugged in or out during
// the flight counts from the next test on): the d-pad (standard mapping: buttons 12 to
// 15) and the left stick (axes 0 and 1, past half way) hold the arrows, Back or View
// (button 8) holds Esc.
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

// ---- The pointer over the window ---------------------------------------------------------
function push(kind, button, e) {
  const [x, y] = win.windowPixel(e);
  queue.push({fields: [kind, button, e.buttons & 7, x, y], at: [Math.round(e.pageX), Math.round(e.pageY)]});
  wake();
}

canvas.addEventListener('pointerdown', (e) => {
  const [x, y] = win.windowPixel(e);
  // A cut-away corner is no part of the window: the press belongs to the page.
  if (!active || !win.inShape(x, y) || BUTTON_VALUE[e.button] === undefined) return;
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
  if (!active) return;
  if (captured === null && !win.inShape(...win.windowPixel(e))) return;
  if (BUTTON_VALUE[e.button] !== undefined) {
    // Another button went down or up while one is held.
    push(e.buttons & BUTTON_MASK[e.button] ? DOWN : UP, BUTTON_VALUE[e.button], e);
  } else {
    push(MOVE, 0, e);
  }
});
canvas.addEventListener('pointerup', (e) => {
  if (!active || BUTTON_VALUE[e.button] === undefined) return;
  if (captured === null && !win.inShape(...win.windowPixel(e))) return;
  push(UP, BUTTON_VALUE[e.button], e);
});
canvas.addEventListener('lostpointercapture', () => { captured = null; });
canvas.addEventListener('contextmenu', (e) => e.preventDefault());

// ---- A touch screen: the pad and the page's words for fingers ------------------------------
let touchScreen = null;
const touchListeners = [];
function useTouch(on) {
  if (on === touchScreen) return;
  touchScreen = on;
  document.body.classList.toggle('touch', on);
  win.setTouchScreen(on);
  for (const listener of touchListeners) listener(on);
}
// A device whose main pointer is a finger (a phone, a tablet); a computer with a touch
// screen as well as a mouse, once it is touched.
useTouch(matchMedia('(pointer: coarse)').matches);
addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') useTouch(true); }, true);

const input = {
  DOWN, UP, MOVE, CLOSE,
  get escapeFrom() { return escapeFrom; },
  get touchScreen() { return touchScreen; },
  onTouchScreen(listener) {
    touchListeners.push(listener);
    listener(touchScreen);
  },
  // What F12 does (the flights decide).
  onKeepPicture(action) { keepPicture = action; },
  showOptions,
  // A flight starts or ends: the pad, End and the options serve it.
  setActive(on) {
    active = on;
    closing = false;
    held.clear();
    letGoOfPad();
    resetEnd();
    queue.length = 0;
    document.body.classList.toggle('flying', on);
    for (const b of optionButtons) b.disabled = !on;
  },
  // A close request for the flight, handed over at its next round of messages.
  requestClose() {
    if (!active) return;
    closing = true;
    wake();
  },
  // An event of another kind for the program ({kind: 'drop', paths} or {kind: 'keep-picture'}).
  pushEvent(event) {
    queue.push(event);
    wake();
  },

  // The program's calls.
  keyHeld(code) {
    const from = held.has(code) ? 'keyboard'
      : padHeld.get(code).size > 0 || (code === 'Escape' && ending) ? 'pad'
        : gamepadHolds(code) ? 'gamepad' : null;
    if (from && code === 'Escape') escapeFrom = from;
    return from !== null;
  },
  cursor() { return cursor; },
  // The window takes the pointer as a button goes down on it (pointerdown above), before
  // the program sees the press; here it lets go when the program does.
  capture(on) {
    if (!on && captured !== null) {
      try { canvas.releasePointerCapture(captured); } catch (e) { /* already let go */ }
      captured = null;
    }
  },
  nextEvent() {
    if (closing) {
      closing = false;
      return [CLOSE, 0, 0, 0, 0];
    }
    const e = queue.shift();
    if (!e) return null;
    if (!e.fields) return e;
    cursor = e.at;
    return e.fields;
  },
  // Gives the browser its turn until input comes or `ms` milliseconds have passed; at
  // once when input, or a close, is already waiting.
  waitForInput(ms) {
    if (closing || queue.length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => woken(), ms);
      woken = () => {
        clearTimeout(timer);
        woken = null;
        resolve();
      };
    });
  },
  // For the test mode, which plays the script's input: sets the cursor as an event does.
  takeCursor(at) { cursor = at; },
};

export default input;
