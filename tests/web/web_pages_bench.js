// The pages' figures in Debian's Chromium (headless), on real time:
//   bytes of each page as a static host serves them compressed (gzip -9),
//   first screen after navigation (the page ready, then the start click to the frame), the
//   page's CPU while idle and while practising,
//   key-to-tone latency in grouptrainer's learn mode,
//   the history's durability: from an answer judged to its commit in the browser's storage.
//   node web_pages_bench.js SITE_DIR [SECONDS]
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const support = require('./web_support');

const [siteDir, secondsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg || 10);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The figures before a key's tone went at the worklet's prompt latency and before the page made
// its audio and its sound's tables while it loads (the same benchmark on the same machine, each
// the median of three runs' medians), in ms.
const BEFORE = {
  firstScreen: { copydrill: { first: 208, ready: 104, afterClick: 86 },
                 grouptrainer: { first: 201, ready: 103, afterClick: 82 } },
  keyHeard: 62.5,
};
// Navigations a first screen is measured over (one is noisy).
const NAVIGATIONS = 7;

function bytes() {
  const sizes = support.siteBytes(siteDir);
  for (const [program, p] of Object.entries(sizes.pages)) {
    console.log(`${program} page: ${p.raw} bytes, ${p.packed} compressed ` +
                `(wasm ${p.wasm}, js ${p.js})`);
  }
  console.log(`both pages: ${sizes.raw} bytes, ${sizes.packed} compressed ` +
              `(goal <= ${support.SITE_BYTES_GOAL})`);
}

// CPU seconds of every process of the browser (renderer, audio, browser, GPU).
function browserCpuSeconds(rootPid) {
  const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  const pids = execFileSync('ps', ['-o', 'pid=', '--ppid', String(rootPid)]).toString()
    .split(/\s+/).filter(Boolean);
  let total = 0;
  const seen = new Set();
  const visit = (pid) => {
    if (seen.has(pid)) return;
    seen.add(pid);
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / ticks;
      const children = execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)]).toString()
        .split(/\s+/).filter(Boolean);
      children.forEach(visit);
    } catch (e) { /* gone */ }
  };
  visit(String(rootPid));
  pids.forEach(visit);
  return total;
}

async function cpuOver(browser, page, label) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await client.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  const pid = browser.process().pid;
  const before = await metric();
  const cpuBefore = browserCpuSeconds(pid);
  const start = Date.now();
  await sleep(SECONDS * 1000);
  const wall = (Date.now() - start) / 1000;
  const after = await metric();
  const cpuAfter = browserCpuSeconds(pid);
  const main = (after.TaskDuration - before.TaskDuration) / wall * 100;
  const all = (cpuAfter - cpuBefore) / wall * 100;
  console.log(`${label}: page main thread ${main.toFixed(1)} % of a core, ` +
              `all browser processes ${all.toFixed(1)} % over ${wall.toFixed(1)} s`);
}

async function startPage(browser, base, program) {
  const { page, problems } = await support.openPage(browser, base, program, 'test=real');
  const loaded = await page.evaluate(() => {
    addEventListener('click', () => { window.startClickAt = performance.now(); },
                     { capture: true, once: true });
    return performance.now();
  });
  await page.click('#overlay');
  await page.waitForFunction(() => window.pcPage.test.firstFrameAt > 0);
  const [first, click] = await page.evaluate(() => [window.pcPage.test.firstFrameAt,
                                                    window.startClickAt]);
  return { page, problems, loaded, first, click };
}

// Navigation to the first frame on the canvas, the start clicked as soon as the page is ready,
// over fresh pages.
async function firstScreen(browser, base, program) {
  const times = [];
  const ready = [];
  const afterClick = [];
  for (let i = 0; i < NAVIGATIONS; ++i) {
    const started = await startPage(browser, base, program);
    times.push(started.first);
    ready.push(started.loaded);
    afterClick.push(started.first - started.click);
    await started.page.close();
  }
  const median = (list) => list.sort((a, b) => a - b)[list.length >> 1].toFixed(0);
  const before = BEFORE.firstScreen[program];
  console.log(`${program} first screen: median ${median(times)} ms after navigation (min ` +
              `${times[0].toFixed(0)} max ${times[times.length - 1].toFixed(0)} over ` +
              `${NAVIGATIONS}): page ready at ${median(ready)}, the start click to the frame ` +
              `${median(afterClick)}; before: ${before.first}, ready ${before.ready}, click to ` +
              `frame ${before.afterClick}; goal <= 250`);
}

async function typeKeys(page, keys) {
  for (const step of support.scriptSteps(keys)) {
    if (step.wait !== undefined) await sleep(step.wait);
    else await support.pressKey(page, step);
  }
}

// copydrill in test mode: each answer typed, the second after it run, and then the time until
// the commit it made is in the browser's storage (what a crash of the tab would lose until then).
async function durability(browser, base) {
  const { page } = await support.openPage(browser, base, 'copydrill', 'test&clock=12:00:30.00');
  await support.pressKey(page, { key: 'x' });
  await page.waitForFunction(() => window.pcPage.test.started());
  for (const step of support.scriptSteps('20{Enter}9{Enter}')) await support.pressKey(page, step);
  await page.evaluate(() => window.pcPage.test.wait(1000));
  const times = [];
  for (const key of "'2'f'2'f") {
    await support.pressKey(page, { key });
    times.push(await page.evaluate(async () => {
      const test = window.pcPage.test;
      const start = performance.now();
      test.wait(1000);
      await test.screen();  // the second has run and its commit is made
      await test.stored();
      return performance.now() - start;
    }));
  }
  const size = await page.evaluate(() => window.Module.FS.stat(window.pcPage.history.file).size);
  const store = await page.evaluate(() => window.pcPage.history.store.name);
  times.sort((a, b) => a - b);
  console.log(`history: an answer judged to stored in ${store} (${size} bytes): min ` +
              `${times[0].toFixed(1)} median ${times[times.length >> 1].toFixed(1)} max ` +
              `${times[times.length - 1].toFixed(1)} ms over ${times.length} answers`);
  await page.close();
}

(async () => {
  bytes();
  const server = await support.startServer(siteDir);
  const browser = await support.launchChromium(puppeteer);
  try {
    await durability(browser, server.url);
    await firstScreen(browser, server.url, 'copydrill');
    await firstScreen(browser, server.url, 'grouptrainer');
    const drill = await startPage(browser, server.url, 'copydrill');
    await typeKeys(drill.page, 'x{wait 500ms}');
    await cpuOver(browser, drill.page, 'copydrill idle at its speed prompt');
    await drill.page.close();

    const trainer = await startPage(browser, server.url, 'grouptrainer');
    await typeKeys(trainer.page, '13{Enter}18{Enter}700{Enter}{Enter}{wait 1s}');
    // Learn mode sounds each key typed: from the key event to its tone leaving the page.
    await trainer.page.evaluate(() => window.pcPage.test.clearStats());
    const letters = 'ETIANMSURW';
    for (const c of letters) {
      await support.pressKey(trainer.page, { key: c.toLowerCase() });
      await sleep(1200);
    }
    const stats = await trainer.page.evaluate(() => window.pcPage.test.stats());
    // The first onset after each key (a character's later elements have onsets too).
    const figures = (times) => {
      const latencies = [];
      for (const key of stats.keyTimes) {
        const onset = times.find((t) => t >= key);
        if (onset !== undefined && onset - key < 1000) latencies.push(onset - key);
      }
      latencies.sort((a, b) => a - b);
      const pick = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
      return `${latencies.length} of ${letters.length} keys: min ${pick(0).toFixed(1)} ` +
             `median ${pick(0.5).toFixed(1)} max ${pick(1).toFixed(1)} ms`;
    };
    console.log(`key to tone out of the worklet (learn mode, ${figures(stats.rendered)})`);
    console.log(`key to tone heard, by the audio clock (${figures(stats.onsets)}; Chromium ` +
                `reports output latency ${(stats.outputLatency * 1000).toFixed(1)} ms, base ` +
                `${(stats.baseLatency * 1000).toFixed(1)} ms; sound samples late ${stats.late}; ` +
                `before: median ${BEFORE.keyHeard} ms; goal <= the browser's own, ` +
                `${((stats.outputLatency + stats.baseLatency) * 1000).toFixed(1)} ms, + 12 ms)`);
    await typeKeys(trainer.page, '{F3}{F10}{wait 2s}');
    await cpuOver(browser, trainer.page, 'grouptrainer practising (F10)');
    const after = await trainer.page.evaluate(() => window.pcPage.test.stats());
    console.log(`sound samples late after practice: ${after.late}`);
    if (trainer.problems.length || drill.problems.length) {
      console.log('page problems:', drill.problems.concat(trainer.problems));
    }
  } finally {
    await browser.close();
    server.stop();
  }
})();
