// The learner's history on a page: the program's own history file (SQLite, the same code as the
// installed programs') lives in the module's memory file system, loaded at the start from the
// browser's storage for this site (the origin private file system where the browser has it,
// IndexedDB otherwise) and stored back whole each time the program commits to it. The Report,
// Export and Import buttons ask the program, which answers between its turns.
'use strict';
(function () {
  const page = window.pcPage;
  const program = document.body.dataset.program;
  const FILE = 'morse-trainers-history.sqlite3';
  const IMPORTS = 'import';
  const LOCK = 'morse-trainers-history';
  const DATABASE = 'morse-trainers';
  const STORE = 'files';
  // How long a new page waits for the page it replaces (a reload) to let go of the history.
  const LOCK_WAIT_MS = 3000;

  const line = document.getElementById('history-line');
  const panel = document.getElementById('report');
  const reportText = document.getElementById('report-text');

  function request(result) {
    return new Promise((resolve, reject) => {
      result.onsuccess = () => resolve(result.result);
      result.onerror = () => reject(result.error);
    });
  }
  function idbOpen() {
    const opening = indexedDB.open(DATABASE, 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
    return request(opening);
  }
  function idbDone(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error('aborted'));
    });
  }

  // Where the file is kept: one of these, or none.
  const backends = {
    async opfs() {
      // Files written in place from the page itself, not only from a worker.
      if (!('createWritable' in FileSystemFileHandle.prototype)) {
        throw new Error('no writable files here');
      }
      const root = await navigator.storage.getDirectory();
      return {
        name: 'the origin private file system',
        async load() {
          try {
            return new Uint8Array(await (await (await root.getFileHandle(FILE)).getFile())
              .arrayBuffer());
          } catch (error) {
            if (error.name !== 'NotFoundError') throw error;
            return null;
          }
        },
        // Written to a file of its own and put in place whole when closed.
        async save(bytes) {
          const writable = await (await root.getFileHandle(FILE, { create: true }))
            .createWritable();
          await writable.write(bytes);
          await writable.close();
        },
      };
    },
    async indexeddb() {
      const db = await idbOpen();
      return {
        name: 'IndexedDB',
        async load() {
          const bytes = await request(db.transaction(STORE).objectStore(STORE).get(FILE));
          return bytes ? new Uint8Array(bytes) : null;
        },
        async save(bytes) {
          const transaction = db.transaction(STORE, 'readwrite', { durability: 'strict' });
          transaction.objectStore(STORE).put(bytes, FILE);
          await idbDone(transaction);
        },
      };
    },
  };

  // Whether this page may record: one page of the site at a time, or two would store over each
  // other's sessions.
  function takeLock() {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
      const giveUp = new AbortController();
      const timer = setTimeout(() => giveUp.abort(), LOCK_WAIT_MS);
      navigator.locks.request(LOCK, { signal: giveUp.signal }, () => {
        clearTimeout(timer);
        resolve(true);
        return new Promise(() => {});  // held for as long as the page is open
      }).catch(() => resolve(false));
    });
  }

  const history = {
    file: FILE,
    store: null,       // where it is kept; null when it is kept nowhere
    recording: false,  // this page stores what its program records
    questions: [],
    waiting: new Map(),
    nextId: 1,
    pending: null,     // the file as last committed, not yet stored
    writing: false,
    settledWaiters: [],
    persistence: null,  // the browser's answer to asking for lasting storage, once asked
    reportOpen: false,

    note(text) {
      line.textContent = text;
      console.warn(text);
    },

    // Before the program starts: the file loaded, and the arguments that say where it is. Read
    // from the browser's storage while the module compiles; put in its file system once it runs.
    async load() {
      const { bytes, args } = await this.reading;
      if (bytes) Module.FS.writeFile(FILE, bytes);
      return args;
    },
    async read() {
      let bytes = null;
      let readBegun = false;
      let lockedFirst = false;  // the lock came before the file was read
      const locked = takeLock().then((granted) => {  // asked for while the file is read
        lockedFirst = granted && !readBegun;
        return granted;
      });
      try {
        if (navigator.storage && navigator.storage.getDirectory) {
          try {
            this.store = await backends.opfs();
          } catch (error) {
            this.store = null;  // no such file system here after all
          }
        }
        if (!this.store) this.store = await backends.indexeddb();
        readBegun = true;
        bytes = await this.store.load();
        if (!bytes && this.store.name !== 'IndexedDB' && window.indexedDB) {
          // Kept in IndexedDB before this browser had the other.
          bytes = await backends.indexeddb().then((old) => old.load(), () => null);
        }
      } catch (error) {
        this.store = null;
        this.note(`This browser does not let the page keep your history (${error.message}): ` +
                  'it records nothing, and runs on.');
        return { bytes: null, args: ['--no-history'] };
      }
      this.recording = await locked;
      if (this.recording && !lockedFirst) {
        // The page this one replaces (a reload) may have stored the file since it was read,
        // before it let go: read again, now that no other page can store it.
        const again = await this.store.load().catch(() => null);
        if (again) bytes = again;
      }
      if (!this.recording) {
        this.note('Another page of this site is recording your history: close it and reload ' +
                  'this one, or what you do here is not kept.');
      }
      return { bytes, args: ['--history', FILE] };
    },

    // --- the program's calls (library.js) ---
    changed(path) {
      if (!this.recording) return;
      this.pending = Module.FS.readFile(path);
      this.storeNext();
    },
    answered(id, ok, text) {
      const waiter = this.waiting.get(id);
      this.waiting.delete(id);
      if (waiter) (ok ? waiter.resolve : waiter.reject)(new Error(text));
    },

    // One write at a time, each of the file as last committed.
    async storeNext() {
      if (this.writing) return;
      this.writing = true;
      while (this.pending) {
        const bytes = this.pending;
        this.pending = null;
        try {
          await this.store.save(bytes);
        } catch (error) {
          this.recording = false;
          this.pending = null;
          this.note(`Your history could not be stored (${error.message}): what you do from ` +
                    'now on is not kept.');
        }
      }
      this.writing = false;
      for (const resolve of this.settledWaiters.splice(0)) resolve();
      if (!this.persistence) this.persistence = this.askToPersist();
    },
    // Stored for good, not only until the browser needs room: asked once something is kept.
    // Whether it was granted (null: this browser cannot be asked).
    async askToPersist() {
      if (!navigator.storage || !navigator.storage.persist) return null;
      const granted = await navigator.storage.persisted() || await navigator.storage.persist();
      if (!granted) {
        this.note('The browser did not grant this site lasting storage: it may clear your ' +
                  'history when it needs room. Export keeps a copy.');
      }
      return granted;
    },
    // Once everything committed so far is in the browser's storage.
    settled() {
      if (!this.writing && !this.pending) return Promise.resolve();
      return new Promise((resolve) => this.settledWaiters.push(resolve));
    },

    // A question for the program, answered when it next serves the page.
    ask(kind, argument = '') {
      const id = this.nextId++;
      return new Promise((resolve, reject) => {
        this.waiting.set(id, { resolve: (e) => resolve(e.message), reject });
        this.questions.push({ id, kind, argument });
        page.wakeForEvents();
      });
    },

    // --- the buttons ---
    async showReport() {
      panel.hidden = false;
      this.reportOpen = true;
      reportText.textContent = 'Reading your history…';
      try {
        drawReport(await this.ask('report'));
      } catch (error) {
        reportText.textContent = error.message;
      }
      panel.focus();
    },
    closeReport() {
      panel.hidden = true;
      this.reportOpen = false;
      page.canvas.focus();
    },
    async download(kind) {
      try {
        const text = await this.ask(kind);
        save(new Blob([text], { type: kind === 'csv' ? 'text/csv' : 'application/json' }),
             `${program}-report.${kind}`);
      } catch (error) {
        this.note(error.message);
      }
    },
    async exportFile() {
      try {
        const path = await this.ask('export');
        const day = new Date().toISOString().slice(0, 10);
        save(new Blob([Module.FS.readFile(path)], { type: 'application/vnd.sqlite3' }),
             `morse-trainers-history-${day}.sqlite3`);
      } catch (error) {
        this.note(error.message);
      }
    },
    // The file is merged into this page's history; one line says what came of it.
    async importFile(file) {
      if (!this.recording) {
        // Merged into a file that is never stored, it would seem kept and be lost.
        const text = 'Not imported: this page is not keeping your history' +
                     (this.store ? ' (another page of this site is).' : '.');
        this.note(text);
        return text;
      }
      const name = file.name.replace(/[^\w.-]/g, '_') || 'history.sqlite3';
      const path = `${IMPORTS}/${name}`;
      try {
        Module.FS.mkdir(IMPORTS);
      } catch (error) { /* there already */ }
      Module.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
      let text;
      try {
        text = `Imported ${file.name}: ${await this.ask('merge', path)}.`;
      } catch (error) {
        text = `Not imported: ${error.message.replaceAll(path, file.name).replace(/\.$/, '')}.`;
      } finally {
        Module.FS.unlink(path);
      }
      this.note(text);
      if (this.reportOpen) this.showReport();
      return text;
    },
  };

  function save(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // The report's text, its terminal colours as the PC's.
  const COLOURS = { 1: 'bright', 31: 'red', 33: 'yellow' };
  function drawReport(text) {
    reportText.textContent = '';
    let style = null;
    for (const piece of text.split(/(\x1b\[\d+m)/)) {
      const code = /^\x1b\[(\d+)m$/.exec(piece);
      if (code) {
        style = COLOURS[code[1]] || null;
        continue;
      }
      if (!piece) continue;
      const span = document.createElement('span');
      if (style) span.className = style;
      span.textContent = piece;
      reportText.appendChild(span);
    }
  }

  document.getElementById('report-button').addEventListener('click', () => history.showReport());
  document.getElementById('report-close').addEventListener('click', () => history.closeReport());
  document.getElementById('report-csv').addEventListener('click', () => history.download('csv'));
  document.getElementById('report-json').addEventListener('click', () => history.download('json'));
  document.getElementById('export-button').addEventListener('click', () => history.exportFile());
  const picker = document.getElementById('import-file');
  document.getElementById('import-button').addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    if (picker.files[0]) history.importFile(picker.files[0]);
    picker.value = '';
  });
  page.history = history;
  history.reading = history.read();
})();
