// The page's test mode, loaded only when the address asks for it (index.html?test=FLIGHT,
// FLIGHT the address of a flight's JSON; or ?test with the flight set before the page
// loads as window.dunmarrowTestFlight): the clock, the keys and the mouse come from the
// flight, and the test looks at the canvas at chosen passes through window.dunmarrowTest.
//
// The flight: {clockStart, passMs, passes: {P: {keys: [codes], events: [[kind, button,
// held, x, y], ...]}}, stops: [P, ...]} (tests/web/flight.js makes it from the replay
// tool's own --script-json). Like the replay tool's clock, the top of pass P reads
// clockStart + (P - 1) * passMs and every later reading of the pass 21 ms more, so each
// pass reads the clock twice and processes its messages once. The keys of pass P are
// held for its key test, its events come in its messages, and at each stop the flight
// waits, its frame on the canvas, until the test lets it go on.
import input from './dunmarrow-input.js';
import win from './dunmarrow-window.js';

export async function testFlight() {
  const asked = new URLSearchParams(location.search).get('test');
  if (asked) {
    const response = await fetch(new URL(asked, location.href));
    if (!response.ok) throw new Error(`the test flight ${asked}: ${response.status}`);
    return response.json();
  }
  return window.dunmarrowTestFlight || null;
}

// The calls of the program that the flight replaces, given the page's own yield.
export function testMode(flight, yieldToBrowser) {
  let readings = 0;
  let pass = 0;
  let stoppedAt = 0;
  let waitingTest = null;   // resolves the test's stop() with the pass
  let letGo = null;         // resumes the flight
  let events = [];
  const at = (p) => flight.passes[p] || {};
  const calls = {
    clock() {
      const top = readings % 2 === 0;
      readings += 1;
      if (top) {
        pass += 1;
        events = (at(pass).events || []).slice();
      }
      return (flight.clockStart + (pass - 1) * flight.passMs + (top ? 0 : 21)) % 4294967296;
    },
    keyHeld(code) { return (at(pass).keys || []).includes(code); },
    async yield() {
      await yieldToBrowser();
      if (!flight.stops.includes(pass) || stoppedAt === pass) return;
      stoppedAt = pass;
      await new Promise((resolve) => {
        letGo = resolve;
        if (waitingTest) waitingTest(pass);
        waitingTest = null;
      });
    },
    // The page's own close requests and drops first; the pointer's events are not the
    // flight's and go unseen.
    nextEvent() {
      for (let real; (real = input.nextEvent()) !== null;) {
        if (!Array.isArray(real) || real[0] === input.CLOSE) return real;
      }
      return events.shift() || null;
    },
    waitForInput() { return Promise.resolve(); },
  };
  const test = {
    // The pass at which the flight waits next, once it waits there.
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
      const data = win.context.getImageData(0, 0, win.canvas.width, win.canvas.height).data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i + 3] === 0) data[i] = data[i + 1] = data[i + 2] = 0;
      }
      return data;
    },
    pass() { return pass; },
  };
  // A new flight starts the script again.
  const begin = () => {
    readings = 0;
    pass = 0;
    stoppedAt = 0;
  };
  window.dunmarrowTest = test;
  return {calls, begin};
}
