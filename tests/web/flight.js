// The page's test flight (src/platform/web/page/dunmarrow-test-mode.js) from a replay
// script, as the replay tool itself reads it: the Linux dunmarrow-replay's --script-json
// gives the input of each run of passes (keys by the script's names, window events as
// [kind, button, buttons held, x, y]), which becomes, per pass, the keys the page's test
// mode holds (KeyboardEvent codes) and the events it hands the program (the web
// backend's event numbers).
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The page's names and numbers (platform/web/web_platform.cpp, page/dunmarrow-input.js).
const KEY_CODES = {esc: 'Escape', left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown'};
const EVENT_KINDS = {down: 0, up: 1, move: 2, close: 3};

// The replay tool's input for `passes` passes of `scriptText`: its --script-json, parsed.
function scriptInput(replayTool, scriptText, passes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dunmarrow-flight-'));
  try {
    const scriptFile = path.join(folder, 'script.txt');
    fs.writeFileSync(scriptFile, scriptText);
    return JSON.parse(execFileSync(replayTool, ['--passes', String(passes), '--script', scriptFile, '--script-json'],
                                   {encoding: 'utf8'}));
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// The test flight of `passes` passes of `scriptText` that waits at each pass of `stops`.
function testFlight(replayTool, scriptText, passes, stops) {
  const input = scriptInput(replayTool, scriptText, passes);
  const flight = {clockStart: input.clockStart, passMs: input.passMs, passes: {}, stops};
  for (const span of input.spans) {
    const keys = span.keys.map((name) => KEY_CODES[name]);
    const events = span.events.map(([kind, ...fields]) => [EVENT_KINDS[kind], ...fields]);
    for (let pass = span.from; pass <= span.to; pass++) flight.passes[pass] = {keys, events};
  }
  return flight;
}

module.exports = {testFlight};
