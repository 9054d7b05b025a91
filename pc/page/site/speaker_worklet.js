// The PC's speaker as the program's renderer made it: 48 kHz samples by their index, sample n
// played at frame origin + n. Samples that come too late are dropped and their time stays
// silent, so sound never drifts from the machine's clock.
class PcSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.record = options.processorOptions.record;  // keep everything received (test mode)
    this.origin = null;
    this.queue = [];
    this.received = [];
    this.late = 0;  // samples of sound that came after their time (heard as a gap)
    this.silentRun = 0;
    this.port.onmessage = (event) => this.message(event.data);
  }

  message(data) {
    if (data.type === 'origin') {
      this.origin = data.frame;
    } else if (data.type === 'samples') {
      if (this.record) {
        this.received.push(data);
        return;
      }
      this.queue.push(data);
      // What of it is already past will not be heard.
      if (this.origin !== null) {
        const past = Math.min(data.samples.length, currentFrame - this.origin - data.first);
        for (let i = 0; i < past; ++i) if (data.samples[i] !== 0) ++this.late;
      }
    } else if (data.type === 'dump') {
      let length = 0;
      for (const block of this.received) length += block.samples.length;
      const all = new Int16Array(length);
      let at = 0;
      const gaps = [];
      for (const block of this.received) {
        if (block.first !== at) gaps.push([at, block.first]);
        all.set(block.samples, at);
        at += block.samples.length;
      }
      this.port.postMessage({ type: 'dump', samples: all, gaps }, [all.buffer]);
    } else if (data.type === 'stats') {
      this.port.postMessage({ type: 'stats', late: this.late });
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.origin === null || this.record) {
      out.fill(0);
      return true;
    }
    let n = currentFrame - this.origin;
    for (let i = 0; i < out.length; ++i, ++n) {
      const q = this.queue;
      while (q.length && q[0].first + q[0].samples.length <= n) q.shift();
      if (q.length && q[0].first <= n) {
        const v = q[0].samples[n - q[0].first];
        out[i] = v / 32768;
        if (v > 64 || v < -64) {
          if (this.silentRun >= 2400) {
            this.port.postMessage({ type: 'onset', frame: currentFrame + i });
          }
          this.silentRun = 0;
        } else {
          ++this.silentRun;
        }
      } else {
        out[i] = 0;
        ++this.silentRun;
      }
    }
    return true;
  }
}

registerProcessor('pc-speaker', PcSpeaker);
