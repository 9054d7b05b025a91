// What the page tests and the page benchmark share: the local static server, Debian's
// Chromium, a page of one program, key scripts typed as real key events, WAV files, the site's
// compressed bytes.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
// Each step's own limit, generous on a loaded machine: the server's start, a call into the
// page, a native run (a synchronous one, which no test's timeout could end).
const SERVER_START_MS = 30000;
const PAGE_CALL_MS = 60000;
const NATIVE_RUN_MS = 60000;

// The static server scripts/start web uses, on a free port; resolves to its address.
function startServer(site) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
                                     '--directory', site, '0'],
                         { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    const late = setTimeout(() => {
      server.kill();
      reject(new Error(`the server did not start in ${SERVER_START_MS} ms: ${seen}`));
    }, SERVER_START_MS);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) {
        clearTimeout(late);
        resolve({ url: `http://127.0.0.1:${m[1]}`, stop: () => server.kill() });
      }
    });
    server.stderr.resume();
    server.on('exit', (code) => {
      clearTimeout(late);
      reject(new Error(`the server ended (${code}): ${seen}`));
    });
  });
}

// A fresh profile of its own, removed when the browser closes; or `profile`, a directory the
// caller keeps (to start the browser again on it), with `preferences` written into it first.
async function launchChromium(puppeteer, { profile: kept, preferences } = {}) {
  const profile = kept || fs.mkdtempSync(path.join(os.tmpdir(), 'pages-chromium-'));
  if (preferences) {
    fs.mkdirSync(path.join(profile, 'Default'), { recursive: true });
    fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(preferences));
  }
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
                                           protocolTimeout: PAGE_CALL_MS });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    if (!kept) fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A key script (the --keys notation) as steps: keys for puppeteer and waits in milliseconds.
const NAMED = {
  enter: 'Enter', esc: 'Escape', tab: 'Tab', backspace: 'Backspace', del: 'Delete',
  ins: 'Insert', home: 'Home', end: 'End', pgup: 'PageUp', pgdn: 'PageDown', left: 'ArrowLeft',
  right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown',
};
// The keys {down KEY} and {up KEY} name by their places.
const PLACES = {
  space: 'Space', lctrl: 'ControlLeft', rctrl: 'ControlRight', lshift: 'ShiftLeft',
  rshift: 'ShiftRight', lalt: 'AltLeft', ralt: 'AltRight',
};
function scriptSteps(script) {
  const steps = [];
  for (let i = 0; i < script.length;) {
    if (script.startsWith('{{', i)) {
      steps.push({ key: '{' });
      i += 2;
      continue;
    }
    if (script[i] !== '{') {
      steps.push({ key: script[i] });
      ++i;
      continue;
    }
    const close = script.indexOf('}', i);
    const name = script.slice(i + 1, close);
    i = close + 1;
    const wait = /^wait ([\d.]+)(ms|s)$/i.exec(name);
    if (wait) {
      steps.push({ wait: parseFloat(wait[1]) * (wait[2].toLowerCase() === 's' ? 1000 : 1) });
      continue;
    }
    const lower = name.toLowerCase();
    const change = /^(down|up) (.+)$/.exec(lower);
    if (change) {
      const key = PLACES[change[2]] || (change[2].length === 1 ? change[2] : NAMED[change[2]]);
      if (!key) throw new Error(`no key for {${name}}`);
      steps.push(change[1] === 'down' ? { down: key } : { up: key });
      continue;
    }
    const combo = /^(alt|ctrl)-(.+)$/.exec(lower);
    if (combo) {
      steps.push({ key: combo[2].length === 1 ? combo[2] : NAMED[combo[2]] || combo[2],
                   modifier: combo[1] === 'alt' ? 'Alt' : 'Control' });
    } else if (/^f\d+$/.test(lower)) {
      steps.push({ key: 'F' + lower.slice(1) });
    } else if (NAMED[lower]) {
      steps.push({ key: NAMED[lower] });
    } else {
      throw new Error(`no key for {${name}}`);
    }
  }
  return steps;
}

async function pressKey(page, step) {
  if (step.down) return page.keyboard.down(step.down);
  if (step.up) return page.keyboard.up(step.up);
  if (step.modifier) await page.keyboard.down(step.modifier);
  await page.keyboard.press(step.key);
  if (step.modifier) await page.keyboard.up(step.modifier);
}

// A new page that gathers its problems: script errors, console errors (a missing file is one),
// failed requests and answers that are errors.
async function watchedPage(browser) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push('console: ' + message.text());
  });
  page.on('requestfailed', (request) => problems.push('request failed: ' + request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`);
  });
  return { page, problems };
}

// Opens a program's page and waits until it can take keys (before its start overlay).
async function openPage(browser, base, program, query) {
  const { page, problems } = await watchedPage(browser);
  await page.goto(`${base}/${program}.html?${query}`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.pcPage && window.pcPage.ready);
  return { page, problems };
}

// Types a whole script into a page in test mode and returns what the run ended with.
async function typeScript(page, script) {
  let first = true;
  for (const step of scriptSteps(script)) {
    if (step.wait !== undefined) {
      if (first) {
        await page.click('#overlay');  // a click starts the page without a key
        first = false;
        await page.waitForFunction(() => window.pcPage.test.started());
      }
      await page.evaluate((ms) => window.pcPage.test.wait(ms), step.wait);
    } else {
      await pressKey(page, step);
      if (first) {
        first = false;
        await page.waitForFunction(() => window.pcPage.test.started());
      }
    }
  }
  if (first) {
    await page.click('#overlay');
    await page.waitForFunction(() => window.pcPage.test.started());
  }
  await page.evaluate(() => window.pcPage.test.end());
  return page.evaluate(() => window.pcPage.test.finished());
}

// The samples of a 16-bit mono WAV file.
function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      const samples = new Int16Array(size / 2);
      for (let i = 0; i < samples.length; ++i) samples[i] = bytes.readInt16LE(at + 8 + 2 * i);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file} has no data chunk`);
}

// Both pages' bytes as a static host serves them compressed (gzip -9): each page's files, and
// the site's, the files they share counted once.
const SITE_BYTES_GOAL = 1500000;
function siteBytes(site) {
  const shared = ['page.js', 'history.js', 'page.css', 'speaker_worklet.js'];
  const raw = (f) => fs.statSync(path.join(site, f)).size;
  const packed = (f) => zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length;
  const sum = (files, size) => files.reduce((n, f) => n + size(f), 0);
  const pages = {};
  const all = new Set();
  for (const program of ['copydrill', 'grouptrainer']) {
    const files = [`${program}.html`, `${program}.js`, `${program}.wasm`, ...shared];
    files.forEach((f) => all.add(f));
    pages[program] = { raw: sum(files, raw), packed: sum(files, packed),
                       wasm: packed(`${program}.wasm`), js: packed(`${program}.js`) };
  }
  return { pages, raw: sum([...all], raw), packed: sum([...all], packed) };
}

function nativeRun(binary, args) {
  execFileSync(binary, args, { stdio: ['ignore', 'ignore', 'inherit'], timeout: NATIVE_RUN_MS });
}

module.exports = { startServer, launchChromium, scriptSteps, pressKey, watchedPage, openPage,
                   typeScript, wavSamples, siteBytes, SITE_BYTES_GOAL, nativeRun, CHROMIUM };
