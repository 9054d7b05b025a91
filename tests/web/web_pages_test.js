// The programs' pages in Debian's Chromium: the README's worked examples typed as real key
// events into a page in test mode (virtual time, as --keys runs), the final screen, the sound
// the audio worklet received and what the page's speaker plays of it compared with a headless
// native run of the same script; and the learner's history on the pages (web_history_test.js).
//   node web_pages_test.js NATIVE_BUILD_DIR SITE_DIR
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const support = require('./web_support');

const [nativeDir, siteDir] = process.argv.slice(2);

// PARIS keyed at 20 wpm (a 60 ms unit) after the sending drill's start-up: on the space bar
// held for each mark, or on the paddles tapped as each element is due (the keyer times them).
const PARIS = ['.--.', '.-', '.-.', '..', '...'];
function parisKeyed(paddles) {
  let keys = '';
  PARIS.forEach((pattern, c) => {
    if (c > 0) keys += '{wait 180ms}';
    [...pattern].forEach((element, i) => {
      if (i > 0) keys += '{wait 60ms}';
      const length = element === '-' ? 180 : 60;
      if (!paddles) {
        keys += `{down Space}{wait ${length}ms}{up Space}`;
      } else {
        const paddle = element === '-' ? 'RCtrl' : 'LCtrl';
        keys += `{down ${paddle}}{wait 15ms}{up ${paddle}}{wait ${length - 15}ms}`;
      }
    });
  });
  return keys;
}

const CASES = [
  { name: 'senddrill PARIS on the space bar, free sending', program: 'senddrill',
    clock: '10:00:00.00',
    keys: '20{Enter}700{Enter}1{Enter}3{Enter}{wait 1s}' + parisKeyed(false) + '{wait 5s}',
    read: 'PARIS' },
  { name: 'senddrill PARIS on the paddles, mode B, soft tone', program: 'senddrill',
    clock: '10:00:00.00', tone: 'soft',
    keys: '20{Enter}700{Enter}3{Enter}3{Enter}{wait 1s}' + parisKeyed(true) + '{wait 5s}',
    read: 'PARIS' },
  { name: 'copydrill round (README)', program: 'copydrill', clock: '12:00:30.00',
    keys: "x20{Enter}4{Enter}{wait 1s}'{wait 1s}2{wait 1s}'{wait 1s}f{wait 1s}" },
  { name: 'grouptrainer practice (README)', program: 'grouptrainer',
    keys: '13{Enter}18{Enter}700{Enter}{Enter}{F3}{F10}{wait 20s}{Alt-X}' },
  { name: 'copydrill title, graphics mode', program: 'copydrill', clock: '12:00:00.00',
    keys: '{wait 1s}', silent: true },
  { name: 'copydrill F9, F10, soft tone, wrong answers and leaving', program: 'copydrill',
    clock: '07:30:15.00', tone: 'soft',
    keys: 'x15{Enter}3{Enter}{wait 1s}{F9}{wait 2s}{F10}{wait 1s}#{wait 500ms}{F10}{wait 1s}' +
          '{F10}{wait 1s}N' },
  { name: 'grouptrainer learn mode, soft tone, practice and Esc', program: 'grouptrainer',
    tone: 'soft', keys: '20{Enter}20{Enter}700{Enter}{Enter}abc{F10}{wait 5s}{Esc}{wait 1s}{Alt-X}' },
];

// Where the offline speaker plays sample 0: off the 128-frame render quantum's grid.
const ORIGIN = 1000;
// A few times what each takes on a loaded machine (a case about a second, Chromium's start a
// few): a page that never finishes fails its test instead of hanging the run.
const CASE_TIMEOUT_MS = 60000;
const HOOK_TIMEOUT_MS = 60000;

let server;
let browser;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pages-test-'));

test.before(async () => {
  server = await support.startServer(siteDir);
  browser = await support.launchChromium(puppeteer);
}, { timeout: HOOK_TIMEOUT_MS });
test.after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}, { timeout: HOOK_TIMEOUT_MS });

for (const c of CASES) {
  test(c.name, { timeout: CASE_TIMEOUT_MS }, async () => {
    const screenFile = path.join(scratch, 'screen.json');
    const wavFile = path.join(scratch, 'sound.wav');
    const args = ['--keys', c.keys, '--screen', screenFile, '--wav', wavFile];
    if (c.clock) args.push('--clock', c.clock);
    if (c.tone) args.push('--tone', c.tone);
    support.nativeRun(path.join(nativeDir, c.program, c.program), args);
    const want = JSON.parse(fs.readFileSync(screenFile, 'utf8'));
    const wantSound = support.wavSamples(wavFile);

    const query = new URLSearchParams({ test: '' });
    if (c.clock) query.set('clock', c.clock);
    if (c.tone) query.set('tone', c.tone);
    const { page, problems } = await support.openPage(browser, server.url, c.program, query);
    try {
      const result = await support.typeScript(page, c.keys);
      assert.deepEqual(problems, []);
      assert.equal(result.status, 0);
      // What the sending drill read of the keys pressed and let go on the page.
      if (c.read) assert.ok(result.screen.text[4].startsWith('READ  ' + c.read), result.screen.text[4]);
      // Cell for cell (and in graphics modes pixel for pixel): the same screen JSON.
      for (const field of ['mode', 'columns', 'cursor', 'text', 'attributes', 'pixels']) {
        assert.deepEqual(result.screen[field], want[field], `screen ${field}`);
      }
      // Pixel for pixel: the canvas against the native build's rasteriser of the same run.
      const pictureFile = path.join(scratch, 'picture.rgba');
      support.nativeRun(path.join(nativeDir, 'tests', 'page_picture'),
                        [c.program, c.keys, c.clock || '00:00:00.00', pictureFile]);
      const wantPicture = fs.readFileSync(pictureFile);
      const canvas = Buffer.from(await page.evaluate(() => window.pcPage.test.canvas()), 'base64');
      assert.equal(canvas.length, wantPicture.length, 'canvas size');
      assert.ok(wantPicture.some((v, i) => i % 4 !== 3 && v !== 0), 'the picture shows something');
      const differing = canvas.findIndex((v, i) => v !== wantPicture[i]);
      assert.equal(differing, -1, `canvas pixel ${Math.floor(differing / 4) % 640}, ` +
                                  `${Math.floor(differing / 2560)} differs`);

      const sound = await page.evaluate(() => window.pcPage.test.audio());
      assert.deepEqual(sound.gaps, [], 'the worklet received every block in order');
      assert.equal(sound.samples.length, wantSound.length, 'samples');
      let worst = 0;
      let where = -1;
      for (let i = 0; i < wantSound.length; ++i) {
        const d = Math.abs(sound.samples[i] - wantSound[i]);
        if (d > worst) [worst, where] = [d, i];
      }
      // The renderer rounds each sample to 16 bits once; blocks cut elsewhere may round the
      // other way.
      assert.ok(worst <= 1, `sample ${where} differs by ${worst}`);
      assert.equal(wantSound.some((s) => s !== 0), !c.silent, 'the run made a sound');

      // What the product's worklet plays of those blocks: sample n at frame ORIGIN + n, and
      // nothing before.
      const played = Buffer.from(await page.evaluate((origin) => window.pcPage.test.played(origin),
                                                     ORIGIN), 'base64');
      const output = new Int16Array(played.buffer, played.byteOffset, played.length / 2);
      assert.equal(output.length, ORIGIN + wantSound.length, 'frames played');
      assert.equal(output.subarray(0, ORIGIN).findIndex((s) => s !== 0), -1,
                   'silence before the origin');
      const wrong = wantSound.findIndex((s, i) => Math.abs(output[ORIGIN + i] - s) > 1);
      assert.equal(wrong, -1,
                   `sample ${wrong} played as ${output[ORIGIN + wrong]}, not ${wantSound[wrong]}`);
    } finally {
      await page.close();
    }
  });
}

// Every page names the package's icon, the site serves it, and nothing the browser asks for on
// its own (a favicon.ico where none is named) is missing.
test('every page has the icon and asks for nothing missing', async () => {
  const icon = fs.readFileSync(path.join(__dirname, '..', '..', 'desktop', 'morse-trainers.svg'));
  for (const file of ['index.html', 'copydrill.html', 'grouptrainer.html', 'senddrill.html']) {
    const { page, problems } = await support.watchedPage(browser);
    try {
      await page.goto(`${server.url}/${file}`, { waitUntil: 'networkidle0' });
      const href = await page.$eval('link[rel="icon"]', (link) => link.href);
      const served = await page.evaluate(async (url) => {
        const answer = await fetch(url);
        return { type: answer.headers.get('content-type'),
                 body: Array.from(new Uint8Array(await answer.arrayBuffer())) };
      }, href);
      assert.equal(served.type, 'image/svg+xml', file);
      assert.ok(Buffer.from(served.body).equals(icon), `${file}: the icon served is the package's`);
      assert.deepEqual(problems, [], file);
    } finally {
      await page.close();
    }
  }
});

// Addresses the program refuses, as the native run refuses the same arguments with exit
// status 2: the page says why on its status line and its run finishes with status 2.
const REFUSED = [
  ['test&keys={', "keys: at position 0: '{' without a closing '}'"],
  ['test&keys={Bogus}', "keys: at position 0: unknown key '{Bogus}'"],
  ['test&keys=%FF%FE', 'keys: at position 0: only printable ASCII characters type themselves; ' +
                       'name other keys in braces'],
  ['test&keys={wait%20100h}', "keys: at position 0: bad wait '{wait 100h}' (write it as " +
                              '{wait 500ms} or {wait 2s})'],
  ['test&clock=25:00:00.00', "--clock takes HH:MM:SS.hh, not '25:00:00.00'"],
  ['test&clock=-1', "--clock takes HH:MM:SS.hh, not '-1'"],
  // A NUL cannot be in an argument: the value is refused as it stands, not read as 50.
  ['test&volume=50%00', "--volume takes 0 to 100, not '50\uFFFD'"],
];
for (const program of ['copydrill', 'grouptrainer', 'senddrill']) {
  test(`${program}: refused addresses finish with status 2`, { timeout: CASE_TIMEOUT_MS * 4 },
       async () => {
    for (const [query, message] of REFUSED) {
      const { page, problems } = await support.openPage(browser, server.url, program, query);
      try {
        await page.click('#overlay');
        const result = await page.evaluate(() => Promise.race([
          window.pcPage.test.finished(),
          new Promise((resolve) => setTimeout(() => resolve('never finished'), 30000)),
        ]));
        const shown = await page.evaluate(() => document.getElementById('status').textContent);
        assert.deepEqual(result, { status: 2, screen: null, message: `${program}: ${message}` },
                         query);
        assert.equal(shown, `${program}: ${message}`, query);
        // The page says it on the console too, as it says every failure; nothing else.
        assert.deepEqual(problems, [`console: ${program}: ${message}`], query);
      } finally {
        await page.close();
      }
    }
  });
}

// On real time, as a learner uses it: the start click, keys typed at a person's pace, and the
// screen asked for while the program runs (no timing is judged).
test('grouptrainer on real time takes typed keys', { timeout: CASE_TIMEOUT_MS }, async () => {
  const { page, problems } = await support.openPage(browser, server.url, 'grouptrainer',
                                                    'test=real');
  try {
    await page.click('#overlay');
    await page.waitForFunction(() => window.pcPage.test.started());
    // The first screen comes on the canvas by itself, before any key (an idle program sleeps
    // until its next frame is due, not for ever).
    await page.waitForFunction(() => window.pcPage.test.firstFrameAt > 0, { timeout: 20000 });
    const before = await page.evaluate(() => window.pcPage.test.screen());
    assert.ok(!before.text.some((row) => row.includes('17')), 'the first screen shows no 17');
    for (const key of ['1', '7']) {
      await page.keyboard.press(key);
      await new Promise((resolve) => setTimeout(resolve, 150));
    }
    await page.waitForFunction(async () => {
      const screen = await window.pcPage.test.screen();
      return screen.text.some((row) => row.includes('17'));
    }, { polling: 200, timeout: 20000 });
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// The sending drill on real time, on the page's own machine: the space bar held and let go at
// 6 wpm (a 200 ms unit, far above the timers' jitter), the word read as it was keyed.
test('senddrill on real time reads a PARIS keyed on the space bar', { timeout: CASE_TIMEOUT_MS },
     async () => {
  const { page, problems } = await support.openPage(browser, server.url, 'senddrill', 'test=real');
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  try {
    await page.click('#overlay');
    await page.waitForFunction(() => window.pcPage.test.started());
    for (const key of ['6', 'Enter', 'Enter', '1', 'Enter', '3', 'Enter']) {
      await page.keyboard.press(key);
      await pause(100);
    }
    await pause(500);
    for (const [c, pattern] of PARIS.entries()) {
      if (c > 0) await pause(600);
      for (const [i, element] of [...pattern].entries()) {
        if (i > 0) await pause(200);
        await page.keyboard.down('Space');
        await pause(element === '-' ? 600 : 200);
        await page.keyboard.up('Space');
      }
    }
    await page.waitForFunction(async () => {
      const screen = await window.pcPage.test.screen();
      return screen.text[4].startsWith('READ  PARIS');
    }, { polling: 200, timeout: 20000 });
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// A key typed in grouptrainer's learn mode is heard at the worklet's prompt latency, the silence
// before it left out; practice after it keeps the usual latency, each sample at its stamp; and
// nothing the worklet is sent overlaps or goes back. Read from what the worklet was sent.
test('grouptrainer on real time: a learn-mode key heard sooner, practice on its stamps',
     { timeout: CASE_TIMEOUT_MS }, async () => {
  const USUAL = 1152;  // 24 ms, as pc/page/worklet_sink.h says
  const PROMPT = 576;  // 12 ms
  const { page, problems } = await support.openPage(browser, server.url, 'grouptrainer',
                                                    'test=real');
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const placed = async () => (await page.evaluate(() => window.pcPage.test.stats())).placed;
  try {
    await page.click('#overlay');
    await page.waitForFunction(() => window.pcPage.test.started());
    for (const step of support.scriptSteps('13{Enter}18{Enter}700{Enter}{Enter}')) {
      await support.pressKey(page, step);
      await pause(100);
    }
    await pause(1000);
    const before = (await placed()).length;
    const keys = ['e', 't'];
    for (const key of keys) {
      await page.keyboard.press(key);
      await pause(1200);
    }
    const learnt = (await placed()).length;
    await support.pressKey(page, { key: 'F3' });
    await support.pressKey(page, { key: 'F10' });
    await pause(2000);
    const all = await placed();
    for (let i = 1; i < all.length; ++i) {
      const [first, latency] = all[i - 1];
      assert.ok(all[i][0] + all[i][1] >= first + latency + all[i - 1][2],
                `block ${i} ${all[i]} after ${all[i - 1]}`);
    }
    // A key's tone: sound after a silence longer than the hold (150 ms), the latency's start.
    const HOLD = 7200;
    const learn = all.slice(before, learnt);
    const starts = learn.filter(([first], i) => i === 0 ||
                                first - (learn[i - 1][0] + learn[i - 1][2]) >= HOLD);
    const prompt = starts.filter(([, latency]) => latency === PROMPT);
    assert.equal(prompt.length, keys.length, `a prompt start a key: ${JSON.stringify(starts)}`);
    assert.ok(learn.every(([, latency]) => latency === PROMPT || latency === USUAL));
    const practice = all.slice(learnt);
    assert.ok(practice.length > 0, 'practice sounded');
    assert.deepEqual(practice.filter(([, latency]) => latency !== USUAL), [],
                     'practice at the usual latency');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// The page fits its window, notes and all: nothing to scroll, the screen at a whole scale, and
// the next scale up would not fit. At 1280 × 900, at a smaller window and at a larger one.
test('a page fits its window', async () => {
  const { page, problems } = await support.openPage(browser, server.url, 'copydrill', '');
  try {
    for (const [width, height] of [[1280, 900], [1024, 600], [1920, 1080]]) {
      await page.setViewport({ width, height });
      await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {},
                                 width, height);
      const seen = await page.evaluate(async () => {
        await new Promise((resolve) => requestAnimationFrame(resolve));  // the resize is handled
        const root = document.documentElement;
        const fits = () => root.scrollHeight <= root.clientHeight &&
                           root.scrollWidth <= root.clientWidth;
        const canvas = window.pcPage.canvas;
        const screen = canvas.getBoundingClientRect();
        const notes = document.querySelector('footer').getBoundingClientRect();
        const scale = screen.width / 640;
        const shown = { fits: fits(), scale, height: screen.height / 400, notes: notes.height,
                        notesInside: notes.bottom <= innerHeight && notes.right <= innerWidth };
        const style = canvas.getAttribute('style');
        canvas.style.width = 640 * (scale + 1) + 'px';
        canvas.style.height = 400 * (scale + 1) + 'px';
        shown.largerFits = fits();
        canvas.setAttribute('style', style);
        return shown;
      });
      const at = `at ${width} × ${height}`;
      assert.ok(seen.fits, `nothing to scroll ${at}`);
      assert.ok(seen.notes > 0 && seen.notesInside, `the notes show ${at}`);
      assert.ok(Number.isInteger(seen.scale) && seen.scale >= 1 && seen.height === seen.scale,
                `a whole scale ${at}: ${seen.scale}`);
      assert.ok(!seen.largerFits, `scale ${seen.scale + 1} would fit ${at}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// What the first screen waits for is made while the page loads: each program's module is asked
// for by the page's head, before its scripts (it compiles while they load), and fetched once;
// the audio context and its worklet's code are there before the start, the context suspended
// until the start resumes it (sound begins only from the learner's click or key).
test('every program page asks for its module first, and has its audio ready before the start',
     { timeout: CASE_TIMEOUT_MS }, async () => {
  for (const program of ['copydrill', 'grouptrainer', 'senddrill']) {
    const { page, problems } = await support.openPage(browser, server.url, program, 'test=real');
    try {
      const asked = await page.evaluate(() => performance.getEntriesByType('resource')
        .map((e) => ({ file: e.name.split('/').pop(), start: e.startTime })));
      const module = asked.filter((e) => e.file === `${program}.wasm`);
      assert.equal(module.length, 1, `${program}: ${JSON.stringify(asked)}`);
      for (const script of ['page.js', 'history.js', `${program}.js`]) {
        const entry = asked.find((e) => e.file === script);
        assert.ok(entry && module[0].start <= entry.start, `${program}: ${JSON.stringify(asked)}`);
      }
      const before = await page.evaluate(async () => {
        const p = window.pcPage;
        if (!p.audio) return { audio: null };
        await p.audioModules;
        // The worklet's processors are registered: a node can be made at once.
        const node = new AudioWorkletNode(p.audio, p.test.processor, { numberOfInputs: 0 });
        node.disconnect();
        return { audio: p.audio.state, started: p.starting };
      });
      assert.deepEqual(before, { audio: 'suspended', started: false }, program);
      await page.click('#overlay');
      await page.waitForFunction(() => window.pcPage.test.started());
      assert.equal(await page.evaluate(() => window.pcPage.audio.state), 'running', program);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});

// What a learner's browser downloads for both pages stays small (the benchmark prints it).
test('both pages within their compressed bytes', { timeout: CASE_TIMEOUT_MS }, () => {
  const { packed } = support.siteBytes(siteDir);
  assert.ok(packed <= support.SITE_BYTES_GOAL, `${packed} bytes compressed`);
});

// The learner's history on the pages.
require('./web_history_test');
