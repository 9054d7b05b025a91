// The learner's history on the pages, in Debian's Chromium with a profile of each test's own: a
// round kept across a reload and a browser restart, the report as the native --report shows the
// page's export, a native history imported twice, a damaged, foreign or newer one refused,
// IndexedDB where the browser has no origin private file system, a damaged file in its storage
// left alone, one page recording at a time (and the one that waited reading what the other
// stored meanwhile), lasting storage asked for, and a browser that lets the page store nothing.
// Run by web_pages_test.js, with its arguments.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const support = require('./web_support');

const [nativeDir, siteDir] = process.argv.slice(2);
const COPYDRILL = path.join(nativeDir, 'copydrill', 'copydrill');
const GROUPTRAINER = path.join(nativeDir, 'grouptrainer', 'grouptrainer');
const ROUND = "x20{Enter}4{Enter}{wait 1s}'{wait 1s}2{wait 1s}'{wait 1s}f{wait 1s}";
const OTHER_ROUND = 'x15{Enter}2{Enter}{wait 1s}#{wait 500ms}{F10}{wait 1s}{F10}{wait 1s}N';
// A few times what each takes on a loaded machine (two browser starts, a few rounds).
const CASE_TIMEOUT_MS = 120000;
const HOOK_TIMEOUT_MS = 60000;

let server;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pages-history-'));

test.before(async () => {
  server = await support.startServer(siteDir);
}, { timeout: HOOK_TIMEOUT_MS });
test.after(() => {
  if (server) server.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}, { timeout: HOOK_TIMEOUT_MS });

// A round typed into a page in test mode, and stored.
async function playRound(browser, program, keys, clock = '12:00:30.00') {
  const { page, problems } = await support.openPage(browser, server.url, program,
                                                    `test&clock=${clock}`);
  const result = await support.typeScript(page, keys);
  assert.equal(result.status, 0);
  await page.evaluate(() => window.pcPage.test.stored());
  return { page, problems };
}

async function report(page, kind = 'report') {
  return page.evaluate((k) => window.pcPage.test.report(k), kind);
}

async function historyLine(page) {
  return page.evaluate(() => document.getElementById('history-line').textContent);
}

// The native report of a history file: as a terminal shows it (colours and chart), or in a
// format for other tools.
function nativeReport(binary, file, format) {
  if (format) {
    return execFileSync(binary, ['--report', '--history', file, '--report-format', format],
                        { timeout: 60000 }).toString();
  }
  const command = `${binary} --report --history ${file}`;
  return execFileSync('script', ['-qec', command, '/dev/null'], { timeout: 60000 })
    .toString().replaceAll('\r\n', '\n');
}

// A file (base64) imported as if chosen with Import: the line it gave.
async function importInto(page, name, bytes) {
  return page.evaluate((n, b) => window.pcPage.test.importBytes(n, b), name, bytes);
}

async function exported(page, name) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, Buffer.from(await page.evaluate(() => window.pcPage.test.exportBytes()),
                                     'base64'));
  return file;
}

// Files an import refuses, made from a native history's bytes, and the line each gives.
function refusedFiles(history) {
  const newer = Buffer.from(history);
  newer.writeUInt32BE(99, 60);  // the header's user version: the schema's
  const foreign = path.join(scratch, 'notes.sqlite3');
  execFileSync('python3', ['-c', 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); ' +
                           'c.execute("CREATE TABLE notes (text TEXT)"); c.commit()', foreign],
               { timeout: 60000 });
  return [
    { name: 'broken.sqlite3', bytes: Buffer.alloc(8192, 'x'),
      line: /^Not imported: broken\.sqlite3 is damaged or not a history database; left as it is\.$/ },
    { name: 'cut.sqlite3', bytes: history.subarray(0, history.length / 2),
      line: /^Not imported: cut\.sqlite3 is damaged/ },
    { name: 'notes.sqlite3', bytes: fs.readFileSync(foreign),
      line: /^Not imported: notes\.sqlite3 is not a history database; left as it is\.$/ },
    { name: 'newer.sqlite3', bytes: newer,
      line: /^Not imported: newer\.sqlite3 is from a newer version \(schema 99, this one knows \d+\); left as it is\.$/ },
  ];
}

test('a round on the page is in its report after a reload and a browser restart, as --report ' +
     'shows the export', { timeout: CASE_TIMEOUT_MS }, async () => {
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  let browser = await support.launchChromium(puppeteer, { profile });
  let shown;
  try {
    const { page, problems } = await playRound(browser, 'copydrill', ROUND);
    shown = await report(page);
    assert.match(shown, /Weakest characters|answered/i, shown);
    assert.doesNotMatch(shown, /No copydrill practice/);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.pcPage && window.pcPage.ready);
    assert.equal(await report(page), shown, 'after a reload');
    assert.deepEqual(problems, []);

    // The export, opened by the installed programs as it is.
    const file = await exported(page, 'page-export.sqlite3');
    assert.equal(nativeReport(COPYDRILL, file), shown, 'the native report of the export');
    for (const format of ['csv', 'json']) {
      assert.equal(nativeReport(COPYDRILL, file, format), await report(page, format), format);
    }
    // And recorded in by them as it is: the page's session and theirs.
    support.nativeRun(COPYDRILL, ['--history', file, '--clock', '09:15:00.00', '--keys', ROUND]);
    assert.equal(JSON.parse(nativeReport(COPYDRILL, file, 'json')).sessions, 2);
  } finally {
    await browser.close();
  }
  browser = await support.launchChromium(puppeteer, { profile });
  try {
    // The ?report address shows it at once, drawn on the page.
    const { page, problems } = await support.watchedPage(browser);
    await page.goto(`${server.url}/copydrill.html?report`, { waitUntil: 'load' });
    await page.waitForFunction((want) => {
      const text = document.getElementById('report-text').textContent;
      return text === want;
    }, { timeout: 30000 }, shown.replace(/\x1b\[\d+m/g, ''));
    assert.equal(await page.$eval('#report', (e) => e.hidden), false);
    assert.ok(await page.$eval('#report-text .bright', (e) => e.textContent.length > 0),
              'headings drawn bright');
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test('a native history imported twice is merged once, and a damaged, foreign or newer one is ' +
     'refused',
     { timeout: CASE_TIMEOUT_MS }, async () => {
  const native = path.join(scratch, 'native.sqlite3');
  support.nativeRun(COPYDRILL, ['--history', native, '--clock', '09:15:00.00', '--keys',
                                OTHER_ROUND]);
  support.nativeRun(GROUPTRAINER, ['--history', native, '--keys',
                                   '13{Enter}18{Enter}700{Enter}{Enter}{F10}{wait 5s}{Alt-X}']);
  const nativeBytes = fs.readFileSync(native).toString('base64');
  const browser = await support.launchChromium(puppeteer);
  try {
    const { page, problems } = await playRound(browser, 'copydrill', ROUND);
    const importing = (name, bytes) => importInto(page, name, bytes);
    assert.equal(await importing('history.sqlite3', nativeBytes),
                 'Imported history.sqlite3: 2 sessions added, 0 brought up to date, 0 already ' +
                 'there.');
    await page.evaluate(() => window.pcPage.test.stored());
    const once = await exported(page, 'merged-once.sqlite3');
    assert.equal(await importing('history.sqlite3', nativeBytes),
                 'Imported history.sqlite3: 0 sessions added, 0 brought up to date, 2 already ' +
                 'there.');
    assert.equal(await historyLine(page), 'Imported history.sqlite3: 0 sessions added, 0 ' +
                                          'brought up to date, 2 already there.');
    const twice = await exported(page, 'merged-twice.sqlite3');
    assert.ok(fs.readFileSync(once).equals(fs.readFileSync(twice)), 'the second merge changed it');
    // Both halves are in the report: the page's round and the native ones.
    const json = JSON.parse(await report(page, 'json'));
    assert.equal(json.sessions, 2);
    assert.equal(json.total.answered,
                 JSON.parse(nativeReport(COPYDRILL, native, 'json')).total.answered + 4);
    assert.equal(await report(page, 'json'), nativeReport(COPYDRILL, twice, 'json'));

    // What is no history of this version: refused in one line, the page's history as it was.
    for (const refused of refusedFiles(Buffer.from(nativeBytes, 'base64'))) {
      assert.match(await importing(refused.name, refused.bytes.toString('base64')), refused.line);
      const after = await exported(page, 'after-refused.sqlite3');
      assert.ok(fs.readFileSync(after).equals(fs.readFileSync(twice)), `${refused.name} changed it`);
    }
    // The other program's page has the same history: the native grouptrainer session.
    const trainer = await support.openPage(browser, server.url, 'grouptrainer', 'test');
    assert.equal(await report(trainer.page, 'json'), nativeReport(GROUPTRAINER, native, 'json'));
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

// The course on the page reads the history the page keeps: a native history with a course,
// imported, goes on on the page (?test&course, virtual time, its clock from the record's end)
// screen for screen as the native --course does from a copy of the same file; the page's title
// shows the course's place as a terminal's does, and its report shows it too.
const COURSE_ROUND = 'x20{Enter}6{Enter}{wait 1s}.{wait 1s}e{wait 1s}.{wait 1s}e{wait 1s}' +
      '.{wait 1s}e{wait 1s}';
for (const c of [
  { name: 'the course begins', keys: 'x20{Enter}3{Enter}{wait 1s}' },
  { name: 'a round of the course', keys: COURSE_ROUND + 'N' },
]) {
  test(`the course on the page goes on from an imported history as --course does: ${c.name}`,
       { timeout: CASE_TIMEOUT_MS }, async () => {
    const native = path.join(scratch, 'course.sqlite3');
    fs.rmSync(native, { force: true });
    support.nativeRun(COPYDRILL, ['--course', '--history', native, '--clock', '12:00:30.00',
                                  '--keys', COURSE_ROUND + 'N']);
    const copy = path.join(scratch, 'course-copy.sqlite3');
    fs.copyFileSync(native, copy);
    const screenFile = path.join(scratch, 'course-screen.json');
    support.nativeRun(COPYDRILL, ['--course', '--history', copy, '--clock', '12:00:30.00',
                                  '--keys', c.keys, '--screen', screenFile]);
    const want = JSON.parse(fs.readFileSync(screenFile, 'utf8'));
    const browser = await support.launchChromium(puppeteer);
    try {
      const { page, problems } = await support.openPage(browser, server.url, 'copydrill',
                                                        'test&course&clock=12:00:30.00');
      assert.equal(await page.$eval('#course-box', (e) => e.checked), true);
      assert.match(await importInto(page, 'course.sqlite3',
                                    fs.readFileSync(native).toString('base64')),
                   /^Imported course\.sqlite3: 1 session added/);
      const result = await support.typeScript(page, c.keys);
      assert.equal(result.status, 0);
      for (const field of ['mode', 'columns', 'cursor', 'text', 'attributes']) {
        assert.deepEqual(result.screen[field], want[field], `screen ${field}`);
      }
      assert.match(result.screen.text.join('\n'), /COURSE: \.E/);
      assert.match(await page.title(), /^copydrill — Morse copying drill — course: /);
      // The report's course, as the native report of the page's export.
      await page.evaluate(() => window.pcPage.test.stored());
      const shown = await report(page);
      assert.match(shown, /Course(\x1b\[0m)? +2 in; next J: /);
      assert.equal(nativeReport(COPYDRILL, await exported(page, 'course-export.sqlite3')), shown);
      assert.deepEqual(problems, []);
    } finally {
      await browser.close();
    }
  });
}

// The Course control: "Begin the course again" asks first; taken, the page runs with
// --course-reset once, and a reload goes on with the course as it then is.
test('the course begun again on the page, once asked', { timeout: CASE_TIMEOUT_MS }, async () => {
  const browser = await support.launchChromium(puppeteer);
  try {
    const { page, problems } = await playRound(browser, 'copydrill', COURSE_ROUND + 'N',
                                               '12:00:30.00&course');
    const starts = async () => {
      const file = await exported(page, 'course-starts.sqlite3');
      return execFileSync('python3', ['-c', 'import sqlite3, sys; print(sqlite3.connect(' +
                                      'sys.argv[1]).execute("SELECT count(*) FROM ' +
                                      'course_starts").fetchone()[0])', file],
                          { timeout: 60000 }).toString().trim();
    };
    assert.equal(await starts(), '1');
    const asked = [];
    let answer = false;
    page.on('dialog', (dialog) => {
      asked.push(dialog.message());
      return answer ? dialog.accept() : dialog.dismiss();
    });
    await page.click('#course-reset');
    assert.equal(asked.length, 1);
    assert.match(page.url(), /[?&]course(&|$)/);
    answer = true;
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#course-reset')]);
    await page.waitForFunction(() => window.pcPage && window.pcPage.ready);
    // Begun again once: the address no longer asks for it.
    assert.doesNotMatch(page.url(), /course-reset/);
    assert.match(page.url(), /[?&]course(&|$)/);
    assert.equal((await support.typeScript(page, 'x20{Enter}3{Enter}{wait 1s}')).status, 0);
    await page.evaluate(() => window.pcPage.test.stored());
    assert.equal(await starts(), '2');
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.pcPage && window.pcPage.ready);
    assert.equal((await support.typeScript(page, 'x20{Enter}3{Enter}{wait 1s}')).status, 0);
    await page.evaluate(() => window.pcPage.test.stored());
    assert.equal(await starts(), '2');
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

test('a browser without the origin private file system keeps the history in IndexedDB',
     { timeout: CASE_TIMEOUT_MS }, async () => {
  const browser = await support.launchChromium(puppeteer);
  try {
    const { page, problems } = await support.watchedPage(browser);
    await page.evaluateOnNewDocument(() => { delete StorageManager.prototype.getDirectory; });
    await page.goto(`${server.url}/copydrill.html?test&clock=12:00:30.00`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.pcPage && window.pcPage.ready);
    assert.equal(await page.evaluate(() => window.pcPage.history.store.name), 'IndexedDB');
    assert.equal((await support.typeScript(page, ROUND)).status, 0);
    await page.evaluate(() => window.pcPage.test.stored());
    const shown = await report(page);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.pcPage && window.pcPage.ready);
    assert.equal(await report(page), shown);
    assert.doesNotMatch(shown, /No copydrill practice/);
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

// What the browser's storage holds is damaged: one line, the round runs, nothing is merged into
// it, and the file is left as it was.
test('a damaged history in the browser is left alone and the page runs on',
     { timeout: CASE_TIMEOUT_MS }, async () => {
  const browser = await support.launchChromium(puppeteer);
  try {
    const { page, problems } = await support.openPage(browser, server.url, 'copydrill',
                                                      'test&clock=12:00:30.00');
    const damaged = await page.evaluate(async (name) => {
      const file = await (await navigator.storage.getDirectory())
        .getFileHandle(name, { create: true });
      const writable = await file.createWritable();
      await writable.write(new Uint8Array(8192).fill(120));
      await writable.close();
      return name;
    }, await page.evaluate(() => window.pcPage.history.file));
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.pcPage && window.pcPage.ready);
    assert.equal(await historyLine(page), `history not recorded: ${damaged} is damaged or not a ` +
                 'history database; left as it is');
    const result = await support.typeScript(page, ROUND);
    assert.equal(result.status, 0);
    assert.match(result.screen.text[23], /GO ANOTHER ROUND/);
    assert.equal(await importInto(page, 'history.sqlite3', ''),
                 'Not imported: No history is kept on this page.');
    const kept = await page.evaluate(async (name) => {
      const file = await (await navigator.storage.getDirectory()).getFileHandle(name);
      return [...new Uint8Array(await (await file.getFile()).arrayBuffer())]
        .every((b) => b === 120);
    }, damaged);
    assert.ok(kept, 'the damaged file was changed');
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

// Two pages storing the whole file would store over each other's sessions: one records, the
// other says so, and records once reloaded after the first is closed.
test('one page of the site records at a time', { timeout: CASE_TIMEOUT_MS }, async () => {
  const browser = await support.launchChromium(puppeteer);
  try {
    const first = await support.openPage(browser, server.url, 'copydrill', 'test');
    const second = await support.openPage(browser, server.url, 'grouptrainer', 'test');
    assert.equal(await historyLine(first.page), '');
    assert.equal(await historyLine(second.page), 'Another page of this site is recording your ' +
                 'history: close it and reload this one, or what you do here is not kept.');
    assert.equal(await importInto(second.page, 'history.sqlite3', ''),
                 'Not imported: this page is not keeping your history (another page of this ' +
                 'site is).');
    await first.page.close();
    await second.page.reload({ waitUntil: 'load' });
    await second.page.waitForFunction(() => window.pcPage && window.pcPage.ready);
    assert.equal(await historyLine(second.page), '');
    assert.equal(await second.page.evaluate(() => window.pcPage.history.recording), true);
    assert.deepEqual(first.problems.concat(second.problems), []);
  } finally {
    await browser.close();
  }
});

// A page that waits for the one it replaces (a reload) reads the history before it may record:
// what the other page stores meanwhile, before it lets go, is read again, not stored over.
test('a page that waits for another reads the history again once it may record',
     { timeout: CASE_TIMEOUT_MS }, async () => {
  const native = path.join(scratch, 'waited.sqlite3');
  for (const clock of ['09:15:00.00', '09:30:00.00']) {
    support.nativeRun(COPYDRILL, ['--history', native, '--clock', clock, '--keys', OTHER_ROUND]);
  }
  const browser = await support.launchChromium(puppeteer);
  try {
    const first = await playRound(browser, 'copydrill', ROUND);
    const second = await support.watchedPage(browser);
    // The reads of the file in the browser's storage, counted once each has its bytes.
    await second.page.evaluateOnNewDocument(() => {
      window.historyReads = 0;
      const getFile = FileSystemFileHandle.prototype.getFile;
      FileSystemFileHandle.prototype.getFile = async function () {
        const file = await getFile.call(this);
        if (this.name === 'morse-trainers-history.sqlite3') ++window.historyReads;
        return file;
      };
    });
    await second.page.goto(`${server.url}/copydrill.html?test`, { waitUntil: 'load' });
    await second.page.waitForFunction(() => window.historyReads >= 1);
    // Stored in the first page's place after the second has read the file (a history of two
    // sessions where the first page's had one), then the first is gone.
    await first.page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const root = await navigator.storage.getDirectory();
      const writable = await (await root.getFileHandle('morse-trainers-history.sqlite3'))
        .createWritable();
      await writable.write(bytes);
      await writable.close();
    }, fs.readFileSync(native).toString('base64'));
    await first.page.close();
    await second.page.waitForFunction(() => window.pcPage && window.pcPage.ready);
    assert.equal(await second.page.evaluate(() => window.pcPage.history.recording), true);
    assert.equal(JSON.parse(await report(second.page, 'json')).sessions, 2);
    assert.deepEqual(first.problems.concat(second.problems), []);
  } finally {
    await browser.close();
  }
});

// Asked once something is stored; a refusal is said on the page, a grant says nothing.
for (const c of [
  { name: 'refused', grant: false, line: 'The browser did not grant this site lasting storage: ' +
    'it may clear your history when it needs room. Export keeps a copy.' },
  { name: 'granted', grant: true, line: '' },
]) {
  test(`lasting storage asked for, ${c.name}`, { timeout: CASE_TIMEOUT_MS }, async () => {
    const browser = await support.launchChromium(puppeteer);
    try {
      if (c.grant) {
        await browser.defaultBrowserContext().overridePermissions(server.url,
                                                                  ['persistent-storage']);
      }
      const { page, problems } = await playRound(browser, 'copydrill', ROUND);
      assert.equal(await page.evaluate(() => window.pcPage.test.persistence()), c.grant);
      assert.equal(await historyLine(page), c.line);
      assert.deepEqual(problems, []);
    } finally {
      await browser.close();
    }
  });
}

test('a browser that lets the page store nothing: one line, and the round runs',
     { timeout: CASE_TIMEOUT_MS }, async () => {
  // Site data blocked for every site, as the browser's settings block it.
  const browser = await support.launchChromium(puppeteer, {
    profile: fs.mkdtempSync(path.join(scratch, 'profile-')),
    preferences: { profile: { default_content_setting_values: { cookies: 2 } } },
  });
  try {
    const { page, problems } = await support.openPage(browser, server.url, 'copydrill',
                                                      'test&clock=12:00:30.00');
    assert.match(await historyLine(page),
                 /^This browser does not let the page keep your history \(.+\): it records nothing, and runs on\.$/);
    const result = await support.typeScript(page, ROUND);
    assert.equal(result.status, 0);
    assert.match(result.screen.text[23], /GO ANOTHER ROUND/);
    await assert.rejects(report(page), /No history is kept on this page/);
    assert.equal(await importInto(page, 'history.sqlite3', ''),
                 'Not imported: this page is not keeping your history.');
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});
