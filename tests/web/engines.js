// The browser engines the page's tests drive, behind one small interface:
//
//   chromium  Debian's chromium, headless, by playwright-core
//   firefox   Debian's firefox-esr, headless, by puppeteer-core over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser (libwebkit2gtk-4.1-0) under a private Xvfb, by
//             selenium-webdriver through Debian's WebKitWebDriver
//
//   const engine = await launch(name, workDir)
//   const tab = await engine.open(address, {width, height})   a fresh page of its own
//   await tab.evaluate(fn, arg)        fn (which may be async) runs in the page
//   await tab.click(selector)          a click in the middle of the element
//   await tab.clickAt(x, y)            a left click at viewport pixel (x, y)
//   await tab.key(code, down)          Escape, ArrowLeft, ... pressed (down) or let go
//   await tab.screenshot()             the page as a PNG (a Buffer)
//   await tab.close(); await engine.close()
//
// crashed(engine, error) says whether an error is the engine's own process gone (not
// a fault of the page): the tests then say so and try once more. until(condition, ms)
// and sleep(ms) are the tests' waits.
'use strict';

const {execFileSync, spawn} = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');

const which = (command) => execFileSync('sh', ['-c', `command -v ${command}`], {encoding: 'utf8'}).trim();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A function and its argument as the source of an expression that calls it.
const callOf = (fn, arg) => `(${fn.toString()})(${JSON.stringify(arg === undefined ? null : arg)})`;

// A page of playwright's or puppeteer's, whose calls for these are the same, as a tab.
function tabOf(page, context) {
  return {
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    click: (selector) => page.click(selector),
    clickAt: (x, y) => page.mouse.click(x, y),
    key: (code, down) => (down ? page.keyboard.down(code) : page.keyboard.up(code)),
    screenshot: async () => Buffer.from(await page.screenshot()),
    close: () => context.close(),
  };
}

// Waits until `condition()` gives something, or `timeoutMs` have passed; gives its last answer.
async function until(condition, timeoutMs, intervalMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value || Date.now() > end) return value;
    await sleep(intervalMs);
  }
}

async function chromium() {
  const {chromium: playwright} = require('playwright-core');
  const browser = await playwright.launch({
    executablePath: process.env.DUNMARROW_CHROMIUM || which('chromium'),
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-quic', '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
  });
  return {
    async open(address, {width, height}) {
      const context = await browser.newContext({viewport: {width, height}});
      const page = await context.newPage();
      await page.goto(address);
      return tabOf(page, context);
    },
    close: () => browser.close(),
  };
}

async function firefox(workDir) {
  const puppeteer = require('puppeteer-core');
  const profile = fs.mkdtempSync(path.join(workDir, 'firefox-'));
  const browser = await puppeteer.launch({browser: 'firefox', executablePath: which('firefox-esr'), headless: true,
                                          userDataDir: profile, protocolTimeout: 60000});
  return {
    async open(address, {width, height}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({width, height});
      await page.goto(address);
      return tabOf(page, context);
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// A free TCP port on 127.0.0.1.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function webkit() {
  const {Builder, By, Key, Origin} = require('selenium-webdriver');
  // A private X server: the MiniBrowser has no headless mode.
  let display = 90 + (process.pid % 300);
  while (fs.existsSync(`/tmp/.X11-unix/X${display}`) || fs.existsSync(`/tmp/.X${display}-lock`)) display += 1;
  const xvfb = spawn(which('Xvfb'), [`:${display}`, '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'], {stdio: 'ignore'});
  for (let k = 0; k < 100 && !fs.existsSync(`/tmp/.X11-unix/X${display}`); k++) await sleep(50);
  const port = await freePort();
  const driverProcess = spawn(which('WebKitWebDriver'), [`--port=${port}`], {
    stdio: 'ignore', env: {...process.env, DISPLAY: `:${display}`},
  });
  const server = `http://127.0.0.1:${port}`;
  for (let k = 0; k < 100; k++) {
    try {
      if ((await fetch(`${server}/status`)).ok) break;
    } catch (e) { /* not listening yet */ }
    await sleep(50);
  }
  const binary = process.env.DUNMARROW_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
  const KEYS = {Escape: Key.ESCAPE, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP,
                ArrowDown: Key.ARROW_DOWN};
  return {
    // A session of its own for each page: nothing of one (its storage, its workers) is
    // left for the next.
    async open(address, {width, height}) {
      const driver = await new Builder().usingServer(server).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': {binary, args: ['--automation']},
      }).build();
      await driver.manage().setTimeouts({script: 120000, pageLoad: 60000});
      // The window's outer size: the page gets what its toolbar leaves.
      await driver.manage().window().setRect({x: 0, y: 0, width, height});
      await driver.get(address);
      return {
        async evaluate(fn, arg) {
          const answer = await driver.executeAsyncScript(
              `const done = arguments[arguments.length - 1];
               Promise.resolve().then(() => ${callOf(fn, arg)})
                 .then((value) => done({value}), (error) => done({error: String(error && error.stack || error)}));`);
          if (answer.error) throw new Error(`in the page: ${answer.error}`);
          return answer.value;
        },
        click: async (selector) => (await driver.findElement(By.css(selector))).click(),
        clickAt: (x, y) => driver.actions().move({x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT}).press()
          .release().perform(),
        key: (code, down) => (down ? driver.actions().keyDown(KEYS[code]) : driver.actions().keyUp(KEYS[code])).perform(),
        screenshot: async () => Buffer.from(await driver.takeScreenshot(), 'base64'),
        close: () => driver.quit(),
      };
    },
    async close() {
      driverProcess.kill();
      xvfb.kill();
    },
  };
}

const LAUNCH = {chromium, firefox, webkit};

async function launch(name, workDir) {
  if (!LAUNCH[name]) throw new Error(`no engine ${name} (engines: ${Object.keys(LAUNCH).join(', ')})`);
  return LAUNCH[name](workDir);
}

// The messages of an engine whose own process went away under the page: Chromium's
// crashed page, Firefox's closed target or lost connection, WebKit's crashed web process
// or lost session.
const CRASHES = {
  chromium: /Target crashed|Target page, context or browser has been closed|Page crashed/i,
  firefox: /Target closed|Connection closed|browser has disconnected|Session.*(closed|deleted)|crash/i,
  webkit: /crash|no such window|invalid session id|session (deleted|not created)|ECONNREFUSED|ECONNRESET/i,
};
function crashed(name, error) {
  return Boolean(error && !(error instanceof require('assert').AssertionError) && CRASHES[name].test(String(error.message)));
}

module.exports = {launch, crashed, until, sleep, ENGINES: Object.keys(LAUNCH)};
