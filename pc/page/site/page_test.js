// The page's test API, loaded by page.js with ?test: window.pcPage.test. With ?test alone the
// machine runs on virtual time, as --keys runs: the keys pressed on the page are typed at the
// script's current instant, wait(ms) and end() say what follows, and the worklet records what it
// is sent instead of playing it. With ?test=real the page runs on real time, as a learner uses
// it, and the API only watches: the key times, the tone onsets and the screen.
'use strict';
(function () {
  const page = window.pcPage;
  const params = new URLSearchParams(location.search);
  const virtual = params.get('test') !== 'real';
  const WIDTH = 640;
  const HEIGHT = 400;

  const test = {
    processor: virtual ? 'pc-speaker-recorder' : 'pc-speaker-watched',
    workletModule: 'speaker_worklet_test.js',
    running: false,
    result: null,
    finishedWaiters: [],
    scriptSteps: [],
    scriptWaiter: null,
    screenWaiters: [],
    replyWaiter: null,
    keyTimes: [],
    onsets: [],
    rendered: [],
    firstFrameAt: 0,

    // --- what page.js tells it ---
    args() {
      if (!virtual) return [];
      const args = ['--keys', params.get('keys') || ''];
      if (params.get('clock')) args.push('--clock', params.get('clock'));
      return args;
    },
    workletStarted(node) {
      node.port.onmessage = (event) => this.workletMessage(event.data);
    },
    runStarted() {
      this.running = true;
    },
    frameShown() {
      if (!this.firstFrameAt) this.firstFrameAt = performance.now();
    },
    runFinished(result) {
      this.result = result;
      for (const resolve of this.finishedWaiters.splice(0)) resolve(result);
    },
    eventsQueued() {
      this.wakeScript();
    },

    // --- the program's test-mode calls (library.js) ---
    // What follows the keys typed so far (-2: events to serve first).
    nextScriptWait(wakeUp) {
      if (page.events.length || this.screenWaiters.length || page.history.questions.length) {
        wakeUp(-2);
      }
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
    screenWanted() {
      return this.screenWaiters.length > 0;
    },
    answerScreen(screen) {
      for (const resolve of this.screenWaiters.splice(0)) resolve(screen);
    },

    // --- the worklet's answers ---
    workletMessage(data) {
      if (data.type === 'onset') {
        // When it is heard, by the audio clock's own account of its output, and when the
        // worklet put it out (this message's arrival, a little after).
        const stamp = page.audio.getOutputTimestamp();
        this.onsets.push(stamp.performanceTime +
                         (data.frame / page.audio.sampleRate - stamp.contextTime) * 1000);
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
        page.node.port.postMessage(message);
      });
    },

    // --- what tests and benchmarks use ---
    wait(ms) { test.scriptStep(ms); },
    end() { test.scriptStep(-1); },
    started() { return test.running; },
    finished() {
      return test.result ? Promise.resolve(test.result)
                         : new Promise((resolve) => test.finishedWaiters.push(resolve));
    },
    // The samples the worklet was sent (virtual time).
    async audio() {
      const reply = await test.ask({ type: 'dump' });
      return { samples: Array.from(reply.samples), gaps: reply.gaps };
    },
    // What the product's speaker plays of the blocks the recorder got (virtual time): rendered
    // offline at the page's rate with sample 0 at frame `origin`, every frame up to the last
    // sample's, as 16-bit samples in base64.
    async played(origin) {
      const { blocks } = await test.ask({ type: 'blocks' });
      const last = blocks[blocks.length - 1];
      const length = origin + (last ? last.first + last.samples.length : 0);
      const context = new OfflineAudioContext({ numberOfChannels: 1, length,
                                                sampleRate: page.audio.sampleRate });
      await context.audioWorklet.addModule('speaker_worklet.js');
      await context.audioWorklet.addModule(test.workletModule);
      new AudioWorkletNode(context, 'pc-speaker-fed', {
        numberOfInputs: 0,
        outputChannelCount: [1],
        processorOptions: { origin, blocks },
      }).connect(context.destination);
      const output = (await context.startRendering()).getChannelData(0);
      const samples = Int16Array.from(output, (x) => Math.round(x * 32768));
      return base64(new Uint8Array(samples.buffer));
    },
    // Real time: each key's time, each tone's onset as heard and as put out, samples late, and
    // every block the worklet was sent as [first sample, latency, length], all run long.
    async stats() {
      const reply = await test.ask({ type: 'stats' });
      return { late: reply.late, placed: reply.placed, keyTimes: test.keyTimes,
               onsets: test.onsets,
               rendered: test.rendered, baseLatency: page.audio.baseLatency,
               outputLatency: page.audio.outputLatency };
    },
    // Starts the key times and onsets afresh.
    clearStats() {
      for (const list of [test.keyTimes, test.onsets, test.rendered]) list.length = 0;
    },
    // The screen JSON now, as the program serves it when it next waits.
    screen() {
      return new Promise((resolve) => {
        test.screenWaiters.push(resolve);
        page.wakeForEvents();
      });
    },
    // Once every commit to the history so far is in the browser's storage.
    stored() { return page.history.settled(); },
    // Whether the browser granted lasting storage, once the page has asked (after a store).
    persistence() { return page.history.persistence; },
    // What Report shows (kind 'report': the text with its colours' codes), or its CSV or JSON.
    async report(kind = 'report') { return page.history.ask(kind); },
    // A history file (base64) imported as if chosen with Import; the line it gave.
    async importBytes(name, base64Bytes) {
      const bytes = Uint8Array.from(atob(base64Bytes), (c) => c.charCodeAt(0));
      return page.history.importFile(new File([bytes], name));
    },
    // The history as Export gives it (base64).
    async exportBytes() {
      const path = await page.history.ask('export');
      return base64(Module.FS.readFile(path));
    },
    // The canvas as base64 RGBA.
    canvas() {
      return base64(page.context.getImageData(0, 0, WIDTH, HEIGHT).data);
    },
  };
  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  // The key times are the page's own events, seen before page.js hands them on.
  window.addEventListener('keydown', (e) => test.keyTimes.push(e.timeStamp), true);
  page.test = test;
})();
