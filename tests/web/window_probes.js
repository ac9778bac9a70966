// What the page's browser tests look at in the window, from the table the Linux window's
// test reads too (tests/fixtures/window_probes.json): the lamps, the rounded shape, the
// sky, the banner band, the meter; on images {width, height, rgba} (tests/web/images.js).
// The world's facts (the pictures' names, the sky's width) are those the Linux build
// wrote beside its programs, in DUNMARROW_NATIVE_BIN/dunmarrow-facts.json.
'use strict';

const fs = require('fs');
const path = require('path');

const PROBES = require('../fixtures/window_probes.json');
const FACTS = JSON.parse(fs.readFileSync(path.join(process.env.DUNMARROW_NATIVE_BIN || '.', 'dunmarrow-facts.json'), 'utf8'));
const PICTURES = FACTS.pictureNames;

const WIN_W = PROBES.window.width, WIN_H = PROBES.window.height;
const VIEW = PROBES.view;
const LAMP_ON = PROBES.lampLevels.on, LAMP_OFF = PROBES.lampLevels.off;
const levels = (lit) => lit.map((on) => (on ? LAMP_ON : LAMP_OFF));
const INITIAL_LAMPS = levels(PROBES.initialLamps);
const NIGHT_LAMPS = levels(PROBES.nightLamps);
const NIGHT = PROBES.buttonMiddles[PROBES.buttons.night];
const BAND = PROBES.band;
const METER = PROBES.meter;
const SKY_PERIOD = FACTS.sky.width, TURN_STEP = PROBES.turnStep;
const MAX_PASSES_PER_SECOND = 1000 / PROBES.passMs;
const SKY_SHOWN = 0.5;  // share of the view's top rows that must show the panorama

// Columns [first, last) of row y inside the window's rounded shape; null outside.
function regionSpan(y) {
  if (y < 0 || y >= WIN_H - 1) return null;
  const fromEdge = Math.min(y, WIN_H - 2 - y);
  const inset = PROBES.cornerInsets[fromEdge] || 0;
  return [inset, WIN_W - 1 - inset];
}

const close = (p, q, tolerance) => p && q && [0, 1, 2].every((k) => Math.abs(p[k] - q[k]) <= tolerance);
const grey = (level) => [level, level, level];
const pixel = (image, x, y) => Array.from(image.rgba.subarray(4 * (y * image.width + x), 4 * (y * image.width + x) + 4));

const lamps = (shot) => PROBES.lampPixels.map(([x, y]) => pixel(shot, x, y));
const lampsAre = (shot, want) => lamps(shot).every((p, i) => close(p, grey(want[i]), 2));

const inView = (x, y) => x >= VIEW.x && x < VIEW.x + VIEW.width && y >= VIEW.y && y < VIEW.y + VIEW.height;
const inMeter = (x, y) => x >= METER.firstX && x <= METER.lastX && y >= METER.topY && y <= METER.baseY;

// Share of sampled pixels of the view's top rows that show the panorama from column
// `offset` on (a mountain may cover a few of them).
function skyMatch(shot, sky, offset, rows = null, step = 3) {
  let good = 0, total = 0;
  for (const r of rows || Array.from({length: 20}, (_, i) => 2 * i)) {
    for (let c = 0; c < VIEW.width; c += step) {
      total += 1;
      if (close(pixel(shot, VIEW.x + c, VIEW.y + r), pixel(sky, (offset + c) % SKY_PERIOD, r), 2)) good += 1;
    }
  }
  return good / total;
}

// [panorama column at the view's left edge, match share] that fits best.
function skyOffset(shot, sky) {
  let coarse = 0, best = -1;
  for (let f = 0; f < SKY_PERIOD; f++) {
    const share = skyMatch(shot, sky, f, [3, 17, 31], 24);
    if (share > best) [best, coarse] = [share, f];
  }
  let found = [coarse, -1];
  for (let d = -12; d <= 12; d++) {
    const f = (coarse + d + SKY_PERIOD) % SKY_PERIOD;
    const share = skyMatch(shot, sky, f);
    if (share > found[1]) found = [f, share];
  }
  return found;
}

// Mean colour difference between the banner band and a banner picture.
function bandDifference(shot, banner) {
  let total = 0, count = 0;
  for (let y = BAND.top; y < BAND.bottom; y += 2) {
    const row = banner.height - BAND.bottom + y;
    for (let j = 0; j < BAND.columns; j += 2) {
      const p = pixel(shot, BAND.left + j, y), q = pixel(banner, j, row);
      total += Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]);
      count += 3;
    }
  }
  return total / count;
}

// Passes a second that bar i shows (two per pixel of height), and whether the rest of
// the bar is its dark background.
function meterBar(shot, i) {
  const x = METER.firstX + METER.spacing * i;
  let value = 0, y = METER.baseY;
  while (y > METER.topY && close(pixel(shot, x, y), grey(METER.value), 2)) {
    value += 1;
    y -= 1;
  }
  let background = true;
  for (let yy = METER.topY + 1; yy <= y; yy++) background = background && close(pixel(shot, x, yy), grey(METER.background), 2);
  return [2 * value, background];
}

// The bottom 60 rows of the view, which the terrain always covers.
function terrainRows(shot) {
  return shot.rgba.subarray(4 * WIN_W * (VIEW.y + VIEW.height - 60), 4 * WIN_W * (VIEW.y + VIEW.height));
}

// FNV-1a (32 bits) of an image's bytes; the page's side is canvasHash.
function hashOf(image) {
  let h = 0x811c9dc5;
  for (const b of image.rgba) h = Math.imul(h ^ b, 0x01000193) >>> 0;
  return h;
}

// ---- In the page (functions handed to the browser to run there) ----------------------------

// FNV-1a (32 bits) of the canvas's pixels, clear pixels taken as black.
function canvasHash() {
  const c = document.getElementById('window');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 0x811c9dc5;
  for (let i = 0; i < d.length; i += 4) {
    const clear = d[i + 3] === 0;
    for (let k = 0; k < 4; k++) h = Math.imul(h ^ (clear && k < 3 ? 0 : d[i + k]), 0x01000193) >>> 0;
  }
  return h;
}

// The canvas's rows [first, last) of each range (clear pixels taken as black), base64.
function canvasRows(ranges) {
  const c = document.getElementById('window');
  const context = c.getContext('2d');
  return ranges.map(([first, last]) => {
    const d = context.getImageData(0, first, c.width, last - first).data;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3] === 0) d[i] = d[i + 1] = d[i + 2] = 0;
    let text = '';
    for (let i = 0; i < d.length; i += 0x8000) text += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(text);
  });
}

// The image of canvasRows' answer: the rows asked for, the others 0.
function imageOfRows(ranges, rows) {
  const rgba = Buffer.alloc(WIN_W * WIN_H * 4);
  ranges.forEach(([first], k) => Buffer.from(rows[k], 'base64').copy(rgba, 4 * WIN_W * first));
  return {width: WIN_W, height: WIN_H, rgba, taken: Date.now()};
}

module.exports = {
  PROBES, FACTS, PICTURES, WIN_W, WIN_H, VIEW, INITIAL_LAMPS, NIGHT_LAMPS, NIGHT, BAND, METER, SKY_PERIOD, TURN_STEP,
  MAX_PASSES_PER_SECOND, SKY_SHOWN, regionSpan, close, grey, pixel, lamps, lampsAre, inView, inMeter, skyMatch,
  skyOffset, bandDifference, meterBar, terrainRows, hashOf, canvasHash, canvasRows, imageOfRows,
};
