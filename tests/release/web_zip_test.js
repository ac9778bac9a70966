// The page's release file in a browser, as someone who puts it on their own web space
// would meet it:
//
//   NODE_PATH=.../node_modules node tests/release/web_zip_test.js dunmarrow-VERSION-web.zip WORK_DIR
//
// unpacks the zip into WORK_DIR and checks that it holds one folder,
// dunmarrow-VERSION-web, with the page and a README.txt naming the version; serves
// that folder in a sub-path of 127.0.0.1 (scripts/serve-web.js), nothing else; and in
// Debian's chromium, headless (playwright-core), that the page flies there: its window
// (the page's largest canvas) shows a view that changes, with no page error, no
// console error, no failed request and no request outside the sub-path, and that a
// service worker the page registers answers for the sub-path alone.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');

const {serve, fileIn} = require('../../scripts/serve-web.js');

const SUB_PATH = '/some/host/dunmarrow/';

async function until(condition, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await condition();
    if (value || Date.now() > end) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function main() {
  const [zip, work] = process.argv.slice(2);
  assert.ok(zip && work, 'usage: web_zip_test.js ZIP WORK_DIR');
  const version = (path.basename(zip).match(/^dunmarrow-([0-9.]+)-web\.zip$/) || [])[1];
  assert.ok(version, `${path.basename(zip)} is named dunmarrow-VERSION-web.zip`);
  fs.rmSync(work, {recursive: true, force: true});
  fs.mkdirSync(work, {recursive: true});
  execFileSync('unzip', ['-q', zip, '-d', work]);
  assert.deepEqual(fs.readdirSync(work), [`dunmarrow-${version}-web`], 'the zip holds one folder');
  const site = path.join(work, `dunmarrow-${version}-web`);
  for (const name of ['index.html', 'dunmarrow.wasm', 'README.txt']) {
    assert.ok(fs.existsSync(path.join(site, name)), `the folder holds ${name}`);
  }
  const readme = fs.readFileSync(path.join(site, 'README.txt'), 'utf8');
  assert.ok(readme.startsWith(`Dunmarrow ${version} for the web`) && readme.includes('application/wasm'),
            'README.txt names the version and the type the host serves .wasm files with');
  console.log(`ok: the zip unpacks to dunmarrow-${version}-web with the page and its README.txt`);

  const {server, url} = await serve((requestPath) =>
      requestPath.startsWith(SUB_PATH) ? fileIn(site, requestPath.slice(SUB_PATH.length - 1)) : null);
  const base = new URL(SUB_PATH, url).href;
  const executablePath = process.env.DUNMARROW_CHROMIUM ||
      execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  const browser = await chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-quic', '--disable-background-timer-throttling',
           '--disable-renderer-backgrounding'],
  });
  try {
    const context = await browser.newContext({viewport: {width: 1000, height: 700}});
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
    page.on('response', (response) => {
      if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`);
    });
    page.on('request', (request) => {
      if (!request.url().startsWith(base) && !request.url().startsWith('data:') && !request.url().startsWith('blob:')) {
        problems.push(`a request outside the page's folder: ${request.url()}`);
      }
    });
    await page.goto(base);

    // The window: the page's largest canvas, its pixels as a hash and how many differ
    // from its first pixel (a blank canvas has none).
    const view = () => page.evaluate(() => {
      const canvases = [...document.querySelectorAll('canvas')].filter((c) => c.width * c.height > 0);
      if (canvases.length === 0) return null;
      const c = canvases.reduce((a, b) => (a.width * a.height >= b.width * b.height ? a : b));
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let hash = 0x811c9dc5;
      let varied = 0;
      for (let i = 0; i < d.length; i++) {
        hash = Math.imul(hash ^ d[i], 0x01000193) >>> 0;
        if (d[i] !== d[i % 4]) varied++;
      }
      return {hash, varied};
    });
    const first = await until(async () => {
      const v = await view();
      return v && v.varied > 10000 ? v : null;
    }, 20000);
    assert.ok(first, 'the page draws its window');
    const flown = await until(async () => {
      const v = await view();
      return v && v.hash !== first.hash ? v : null;
    }, 5000);
    assert.ok(flown, 'the view changes: the page flies');
    console.log(`ok: the page flies in chromium from the sub-path ${SUB_PATH}`);

    await page.waitForTimeout(1000);  // a service worker registers once the page has loaded
    const scopes = await page.evaluate(async () =>
        'serviceWorker' in navigator ? (await navigator.serviceWorker.getRegistrations()).map((r) => r.scope) : []);
    assert.ok(scopes.every((scope) => scope.startsWith(base)), `service workers answer for ${base} alone: ${scopes}`);
    console.log(scopes.length ? `ok: its service worker's scope is ${scopes.join(', ')}`
                              : 'note: the page registers no service worker');
    assert.deepEqual(problems, [], 'no page error, console error, failed request or request elsewhere');
    console.log('ok: no page error, console error, failed request or request outside its folder');
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }
  console.log('passed');
}

main().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});
