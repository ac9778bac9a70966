// The site kept for flights offline: the service worker (dunmarrow-sw.js) keeps every
// file of the site, the default world's pictures among them, in a cache of the site's
// version after the first visit, and answers from it; the page then opens, flies and
// makes new worlds with no network.
//
// A new version of the site is taken at the next visit, whole: at its start, before it
// loads its program, the page asks whether the site changed; when it did, it waits for
// the new version to be kept, and when this page is the site's only one open it lets the
// new version take over and opens again on it. With other pages of the site open, the
// new version waits until they are closed: a page never mixes files of two versions.
// Offline, or when the question takes long, the page goes on with the version it has.
const ASK_MS = 3000;  // the longest the start waits to learn whether the site changed
const TAKE_MS = 60000;  // the longest it waits for a new version to be kept

const within = (ms, promise) => Promise.race([promise, new Promise((resolve) => setTimeout(resolve, ms, null))]);

function installed(worker) {
  if (worker.state !== 'installing') return Promise.resolve(worker.state);
  return new Promise((resolve) => worker.addEventListener('statechange', () => {
    if (worker.state !== 'installing') resolve(worker.state);
  }));
}

export async function keepOffline() {
  if (!('serviceWorker' in navigator)) return;
  let registration;
  try {
    registration = await navigator.serviceWorker.register(new URL('dunmarrow-sw.js', import.meta.url),
                                                          {updateViaCache: 'none'});
  } catch (e) {
    return;  // a browser that keeps no workers for this page: it flies online
  }
  if (!navigator.serviceWorker.controller) return;  // the first visit: this version is being kept
  await within(ASK_MS, registration.update().catch(() => null));
  const next = registration.installing || registration.waiting;
  if (!next || (await within(TAKE_MS, installed(next))) !== 'installed') return;
  const changed = new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
  next.postMessage('take-over');
  if (await within(ASK_MS, changed.then(() => true))) {
    location.reload();
    await new Promise(() => {});  // the page opens again on the new version
  }
}
