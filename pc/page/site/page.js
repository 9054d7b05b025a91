// A program's page: the start overlay, the canvas, the keys, the audio worklet and the clock
// the machine's time follows. In test mode (?test, with the program's --keys and --clock as
// ?keys= and ?clock=) the machine runs on virtual time as a headless run does: the keys typed
// are typed at the script's current instant, and window.pcPage.test says what comes next.
'use strict';
(function () {
  const SAMPLE_RATE = 48000;
  // From a sample's machine time to its place in the output: room for the program's pauses,
  // the renderer's lookahead, the browser's timer slack and the audio thread rendering ahead
  // in bursts of its device buffer.
  const LATENCY_MS = 24;
  const WIDTH = 640;
  const HEIGHT = 400;

  const params = new URLSearchParams(location.search);
  const testMode = params.has('test');
  const args = [];
  for (const name of ['tone', 'volume']) {
    if (params.get(name)) args.push('--' + name, params.get(name));
  }
  if (testMode) {
    args.push('--keys', params.get('keys') || '');
    if (params.get('clock')) args.push('--clock', params.get('clock'));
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

  const page = {
    ready: false,
    starting: false,
    running: false,
    pauses: 0,
    events: [],
    firstFrameAt: 0,
    audio: null,
    node: null,
    t0: 0,
    lastContext: -1,
    lastPerformance: 0,
    lastMs: 0,
    wake: null,
    timer: 0,
    scriptSteps: [],
    scriptWaiter: null,
    result: null,
    finishedWaiters: [],
    screenWaiters: [],
    keyTimes: [],
    onsets: [],
    rendered: [],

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
    pause(ms, wakeUp) {
      ++this.pauses;
      this.wake = wakeUp;
      this.timer = setTimeout(() => this.wakeNow(), ms);
    },
    wakeNow() {
      const wake = this.wake;
      if (!wake) return;
      this.wake = null;
      clearTimeout(this.timer);
      wake();
    },

    // --- test mode: what follows the keys typed so far (-2: events to serve first) ---
    nextScriptWait(wakeUp) {
      if (this.events.length || this.screenWaiters.length) wakeUp(-2);
      else if (this.scriptSteps.length) wakeUp(this.scriptSteps.shift());
      else this.scriptWaiter = wakeUp;
    },
    wakeScript() {
      const waiter = this.scriptWaiter;
      if (!waiter) return;
      this.scriptWaiter = null;
      this.nextScriptWait(waiter);
    },
    scriptStep(ms) {
      this.scriptSteps.push(ms);
      this.wakeScript();
    },
    // Wakes the program to serve what the page queued (it draws its screen when it serves).
    wakeForEvents() {
      this.wakeNow();
      this.wakeScript();
    },

    // --- the program's calls ---
    started() {
      this.running = true;
    },
    samples(first, view) {
      const samples = new Int16Array(view);
      this.node.port.postMessage({ type: 'samples', first, samples }, [samples.buffer]);
    },
    showFrame(rgba) {
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      if (!this.firstFrameAt) this.firstFrameAt = performance.now();
    },
    finished(code, json) {
      this.result = { status: code, screen: JSON.parse(json) };
      status.textContent = 'The program has ended: reload the page to start again.';
      for (const resolve of this.finishedWaiters.splice(0)) resolve(this.result);
    },
    failed(message) {
      status.textContent = message;
      console.error(message);
    },

    // --- keys: queued for the program, which takes them when it next waits ---
    keyDown(e) {
      this.keyTimes.push(e.timeStamp);
      this.events.push({ down: true, code: e.code, modifiers: modifiers(e), character: character(e) });
      this.wakeForEvents();
    },
    keyUp(e) {
      this.events.push({ down: false, code: e.code, modifiers: 0, character: 0 });
      this.wakeForEvents();
    },

    // --- the start: sound may only begin from the user's own click or key ---
    async start() {
      if (this.starting) return;
      this.starting = true;
      overlay.textContent = 'Starting…';
      this.audio = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
      this.audio.resume();
      await this.audio.audioWorklet.addModule('speaker_worklet.js');
      this.node = new AudioWorkletNode(this.audio, 'pc-speaker', {
        numberOfInputs: 0,
        outputChannelCount: [1],
        processorOptions: { record: testMode },
      });
      this.node.connect(this.audio.destination);
      this.node.port.onmessage = (event) => this.workletMessage(event.data);
      while (!this.ready) await new Promise((resolve) => setTimeout(resolve, 10));
      this.t0 = this.audio.currentTime;
      this.node.port.postMessage({
        type: 'origin',
        frame: Math.round(this.t0 * SAMPLE_RATE) + Math.round(LATENCY_MS * SAMPLE_RATE / 1000),
      });
      overlay.hidden = true;
      canvas.focus();
      Module.callMain(args);
    },
    workletMessage(data) {
      if (data.type === 'onset') {
        // When it is heard, by the audio clock's own account of its output, and when the
        // worklet put it out (this message's arrival, a little after).
        const stamp = this.audio.getOutputTimestamp();
        this.onsets.push(stamp.performanceTime + (data.frame / SAMPLE_RATE - stamp.contextTime) * 1000);
        this.rendered.push(performance.now());
      } else if (this.replyWaiter) {
        const resolve = this.replyWaiter;
        this.replyWaiter = null;
        resolve(data);
      }
    },
    ask(message) {
      return new Promise((resolve) => {
        this.replyWaiter = resolve;
        this.node.port.postMessage(message);
      });
    },

    // What tests and benchmarks use.
    test: {
      wait(ms) { page.scriptStep(ms); },
      end() { page.scriptStep(-1); },
      finished() {
        return page.result ? Promise.resolve(page.result)
                           : new Promise((resolve) => page.finishedWaiters.push(resolve));
      },
      async audio() {
        const reply = await page.ask({ type: 'dump' });
        return { samples: Array.from(reply.samples), gaps: reply.gaps };
      },
      async stats() {
        const reply = await page.ask({ type: 'stats' });
        return { late: reply.late, keyTimes: page.keyTimes, onsets: page.onsets,
                 rendered: page.rendered,
                 baseLatency: page.audio.baseLatency, outputLatency: page.audio.outputLatency };
      },
      started() { return page.running; },
      // The screen JSON now, as the program serves it when it next waits.
      screen() {
        return new Promise((resolve) => {
          page.screenWaiters.push(resolve);
          page.wakeForEvents();
        });
      },
      // The canvas as base64 RGBA.
      canvas() {
        const data = context.getImageData(0, 0, WIDTH, HEIGHT).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) {
          text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        }
        return btoa(text);
      },
    },
  };
  window.pcPage = page;

  // Every key goes to the program while the page has it: the browser's own F-keys, Alt and Ctrl
  // combinations are kept from it (those the browser never lets a page see are in the notes).
  window.addEventListener('keydown', (e) => {
    e.preventDefault();
    if (!page.starting) page.start();
    page.keyDown(e);
  }, true);
  window.addEventListener('keyup', (e) => {
    e.preventDefault();
    page.keyUp(e);
  }, true);
  overlay.addEventListener('click', () => page.start());

  const fullScreen = document.getElementById('fullscreen');
  fullScreen.addEventListener('click', async () => {
    await document.documentElement.requestFullscreen();
    // In full screen, Chromium lets a page have Esc, Ctrl-W, Ctrl-T, Ctrl-N and the rest too.
    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock();
    canvas.focus();
  });

  function fit() {
    // The notes below may scroll: the screen takes what the header leaves.
    const header = document.querySelector('header').offsetHeight + 16;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth / WIDTH,
                                                  (innerHeight - header) / HEIGHT)));
    canvas.style.width = WIDTH * scale + 'px';
    canvas.style.height = HEIGHT * scale + 'px';
  }
  addEventListener('resize', fit);
  fit();

  window.Module = {
    noInitialRun: true,
    page,
    onRuntimeInitialized() { page.ready = true; },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
  };
})();
