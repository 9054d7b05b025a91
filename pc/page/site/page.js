// A program's page: the start overlay, the canvas, the keys, the audio worklet and the clock
// the machine's time follows (the learner's history is history.js's). With ?test the page also loads page_test.js, its test API, and
// (with ?test alone, not ?test=real) the machine runs on virtual time as a headless run does.
'use strict';
(function () {
  const SAMPLE_RATE = 48000;
  const WIDTH = 640;
  const HEIGHT = 400;

  // The program's module, fetched (the page's head asks for it first) and compiled while the
  // rest of the page loads; emscripten instantiates it from here.
  const wasm = document.body.dataset.program + '.wasm';
  const compiled = WebAssembly.compileStreaming(fetch(wasm)).catch(
      () => fetch(wasm).then((answer) => answer.arrayBuffer()).then((b) => WebAssembly.compile(b)));

  const params = new URLSearchParams(location.search);
  const args = [];
  for (const name of ['tone', 'volume']) {
    if (params.get(name)) args.push('--' + name, params.get(name));
  }
  // The course (?course, and ?course-reset once: a reload goes on with the course begun again),
  // where the page keeps a history for it to read.
  const courseArgs = [];
  if (params.has('course')) courseArgs.push('--course');
  if (params.has('course-reset')) {
    courseArgs.push('--course-reset');
    const kept = new URLSearchParams(params);
    kept.delete('course-reset');
    kept.set('course', '');
    history.replaceState(null, '', '?' + kept.toString().replace(/=(&|$)/g, '$1'));
  }

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const image = context.createImageData(WIDTH, HEIGHT);
  const overlay = document.getElementById('overlay');
  const status = document.getElementById('status');

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
        (e.getModifierState('AltGraph') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0);
  }
  function character(e) {
    return [...e.key].length === 1 ? e.key.codePointAt(0) : 0;
  }

  // The test API's script, when asked for: the page is ready once it is in.
  const testScript = params.has('test') ? new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'page_test.js';
    script.onload = resolve;
    script.onerror = () => reject(new Error('page_test.js did not load'));
    document.head.appendChild(script);
  }) : Promise.resolve();
  testScript.then(() => window.pcPage.prepareAudio(), () => {});

  const page = {
    ready: false,
    starting: false,
    go: false,
    events: [],
    audio: null,
    node: null,
    t0: 0,
    lastContext: -1,
    lastPerformance: 0,
    lastMs: 0,
    wake: null,
    timer: 0,
    failure: null,  // what the program last said went wrong
    // What page_test.js adds (none without ?test): more arguments, its own worklet processor,
    // and what it hears of the run.
    test: null,
    canvas,
    context,

    // --- the clock: the audio clock, smoothed between its updates, never going back ---
    clockNowMs() {
      const now = performance.now();
      const audioTime = this.audio.currentTime;
      if (audioTime !== this.lastContext) {
        this.lastContext = audioTime;
        this.lastPerformance = now;
      }
      const ms = (this.lastContext - this.t0) * 1000 + (now - this.lastPerformance);
      this.lastMs = Math.max(this.lastMs, ms);
      return this.lastMs;
    },
    // For ever (beyond what a timer can hold): until an event wakes the program.
    pause(ms, wakeUp) {
      this.wake = wakeUp;
      if (ms < 0x7fffffff) this.timer = setTimeout(() => this.wakeNow(), ms);
    },
    wakeNow() {
      const wake = this.wake;
      if (!wake) return;
      this.wake = null;
      clearTimeout(this.timer);
      wake();
    },
    // Wakes the program to serve what the page queued (it draws its screen when it serves).
    wakeForEvents() {
      this.wakeNow();
      if (this.test) this.test.eventsQueued();
    },

    // --- the program's calls ---
    started() {
      if (this.test) this.test.runStarted();
    },
    // Sample `first` on, each played `latency` samples after its machine time.
    samples(first, latency, view) {
      const samples = new Int16Array(view);
      this.node.port.postMessage({ type: 'samples', first, latency, samples }, [samples.buffer]);
    },
    // The rows of the picture that changed, from `firstRow` on.
    showFrame(rgba, firstRow, rows) {
      image.data.set(rgba, firstRow * WIDTH * 4);
      context.putImageData(image, 0, 0, 0, firstRow, WIDTH, rows);
      if (this.test) this.test.frameShown();
    },
    finished(code, json) {
      const screen = JSON.parse(json);
      // A run refused before it began has no screen: its reason stays on the status line.
      if (screen) status.textContent = 'The program has ended: reload the page to start again.';
      if (this.test) this.test.runFinished({ status: code, screen, message: this.failure });
    },
    failed(message) {
      this.failure = message;
      status.textContent = message;
      console.error(message);
    },

    // --- keys: queued for the program, which takes them when it next waits ---
    keyDown(e) {
      this.events.push({ down: true, code: e.code, modifiers: modifiers(e), character: character(e) });
      this.wakeForEvents();
    },
    keyUp(e) {
      this.events.push({ down: false, code: e.code, modifiers: 0, character: 0 });
      this.wakeForEvents();
    },

    // --- the start: sound may only begin from the user's own click or key ---
    // The audio context and its worklet's code, made while the page loads: the context stays
    // suspended until the start resumes it.
    prepareAudio() {
      if (this.audio) return;
      this.audio = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
      this.audioModules = Promise.all([this.audio.suspend(), (async () => {
        await this.audio.audioWorklet.addModule('speaker_worklet.js');
        if (this.test) await this.audio.audioWorklet.addModule(this.test.workletModule);
      })()]);
    },
    async start() {
      if (this.starting) return;
      this.starting = true;
      overlay.textContent = 'Starting…';
      this.prepareAudio();
      await Promise.all([this.audio.resume(), this.audioModules]);
      this.node = new AudioWorkletNode(this.audio, this.test ? this.test.processor : 'pc-speaker', {
        numberOfInputs: 0,
        outputChannelCount: [1],
      });
      this.node.connect(this.audio.destination);
      if (this.test) this.test.workletStarted(this.node);
      while (!this.ready) await new Promise((resolve) => setTimeout(resolve, 10));
      this.t0 = this.audio.currentTime;
      this.node.port.postMessage({ type: 'origin', frame: Math.round(this.t0 * SAMPLE_RATE) });
      overlay.hidden = true;
      canvas.focus();
      // The program, waiting since the page was ready, begins.
      this.go = true;
      this.wakeNow();
    },
  };
  window.pcPage = page;

  // Every key goes to the program while the page has it: the browser's own F-keys, Alt and Ctrl
  // combinations are kept from it (those the browser never lets a page see are in the notes).
  // While the report is open its keys are the browser's own (to scroll it; Esc closes it).
  window.addEventListener('keydown', (e) => {
    if (page.history.reportOpen) {
      if (e.key === 'Escape') page.history.closeReport();
      return;
    }
    e.preventDefault();
    if (!page.starting) page.start();
    page.keyDown(e);
  }, true);
  window.addEventListener('keyup', (e) => {
    if (page.history.reportOpen) return;
    e.preventDefault();
    page.keyUp(e);
  }, true);
  overlay.addEventListener('click', () => page.start());

  // The Course control: the page again with ?course or without it; beginning the course again
  // asks first.
  const courseBox = document.getElementById('course-box');
  courseBox.checked = courseArgs.length > 0;
  const withCourse = (on, reset) => {
    const next = new URLSearchParams(location.search);
    next.delete('course');
    next.delete('course-reset');
    if (on) next.set(reset ? 'course-reset' : 'course', '');
    location.search = next.toString().replace(/=(&|$)/g, '$1');
  };
  courseBox.addEventListener('change', () => withCourse(courseBox.checked, false));
  const courseReset = document.getElementById('course-reset');
  courseReset.hidden = !courseBox.checked;
  courseReset.addEventListener('click', () => {
    if (confirm('Begin the course again from its first two characters? Your answers are all ' +
                'kept.')) {
      withCourse(true, true);
    }
  });

  const fullScreen = document.getElementById('fullscreen');
  fullScreen.addEventListener('click', async () => {
    await document.documentElement.requestFullscreen();
    // In full screen, Chromium lets a page have Esc, Ctrl-W, Ctrl-T, Ctrl-N and the rest too.
    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock();
    canvas.focus();
  });

  // The screen at the largest whole scale at which the page, notes and all, needs no scrolling;
  // never below 1, where a window too small for that scrolls.
  function fit() {
    const root = document.documentElement;
    const scaled = (scale) => {
      canvas.style.width = WIDTH * scale + 'px';
      canvas.style.height = HEIGHT * scale + 'px';
    };
    let scale = Math.max(1, Math.floor(Math.min(innerWidth / WIDTH, innerHeight / HEIGHT)));
    for (; scale > 1; --scale) {
      scaled(scale);
      if (root.scrollHeight <= root.clientHeight && root.scrollWidth <= root.clientWidth) return;
    }
    scaled(1);
  }
  addEventListener('resize', fit);
  fit();

  window.Module = {
    noInitialRun: true,
    page,
    // The program starts once its history is loaded (its sound's tables made meanwhile), and
    // answers the page's questions of it while it waits for the start click or key (with
    // ?report: the report at once).
    onRuntimeInitialized() {
      Module._web_prepare_sound();
      Promise.all([testScript, page.history.load()]).then(([, historyArgs]) => {
        page.ready = true;
        // Each argument goes as a C string, which a NUL would cut short (volume=50%00 read as
        // 50): a NUL goes as U+FFFD, which no option takes, so that the value is refused as it is.
        const all = args.concat(page.test ? page.test.args() : [], historyArgs,
                                historyArgs[0] === '--history' ? courseArgs : []);
        Module.callMain(all.map((arg) => arg.replaceAll('\0', '\uFFFD')));
        if (params.has('report')) page.history.showReport();
      }, (error) => page.failed(error.message));
    },
    instantiateWasm(imports, receive) {
      compiled.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance), (error) => page.failed(error.message));
      return {};
    },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
  };
})();
