// The replay tool's script ("FROM[-TO] ACTION [ARGS...]", src/replay/replay_options.h)
// as the page's test mode takes it (src/platform/web/page/dunmarrow-page.js): per pass,
// the keys held and the window events, with a click in the middle of its option button
// as the replay tool makes it.
'use strict';

// The middle of each option button's area (src/base/window_layout.h, lblButton).
const BUTTON_MIDDLES = [[105 + 55, 4 + 7], [116 + 55, 17 + 7], [128 + 55, 31 + 7], [228 + 76, 5 + 7], [239 + 76, 18 + 7]];
const KEY_CODES = {esc: 'Escape', left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown'};
const DOWN = 0, UP = 1, CLOSE = 3;

function testFlight(scriptText, stops, {clockStart = 0, passMs = 21} = {}) {
  const passes = {};
  const at = (pass) => (passes[pass] = passes[pass] || {keys: [], events: []});
  for (const line of scriptText.split('\n')) {
    const words = line.trim().split(/\s+/);
    if (!words[0] || words[0].startsWith('#')) continue;
    const [from, to = from] = words[0].split('-').map(Number);
    for (let pass = from; pass <= to; pass++) {
      if (words[1] === 'hold') {
        for (const key of words.slice(2)) at(pass).keys.push(KEY_CODES[key]);
      } else if (words[1] === 'click') {
        const [x, y] = BUTTON_MIDDLES[Number(words[2])];
        at(pass).events.push([DOWN, 1, 1, x, y], [UP, 1, 0, x, y]);
      } else if (words[1] === 'close') {
        at(pass).close = true;
      } else {
        throw new Error(`a script line this test does not know: ${line}`);
      }
    }
  }
  // The replay tool sends a pass's close request after its clicks.
  for (const pass of Object.values(passes)) if (pass.close) pass.events.push([CLOSE, 0, 0, 0, 0]);
  return {clockStart, passMs, passes, stops};
}

module.exports = {testFlight, BUTTON_MIDDLES};
