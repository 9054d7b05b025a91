// The PC's speaker as the program's renderer made it: 48 kHz samples by their index, each block
// at the latency it was sent with, sample n played at frame origin + n + latency (blocks never
// overlap there). Samples that come too late are dropped and their time stays silent, so sound
// never drifts from the machine's clock.
export class PcSpeaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.origin = null;
    this.queue = [];
    this.port.onmessage = (event) => this.message(event.data);
  }

  message(data) {
    if (data.type === 'origin') {
      this.origin = data.frame;
    } else if (data.type === 'samples') {
      data.at = data.first + data.latency;
      this.queue.push(data);
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.origin === null) {
      out.fill(0);
      return true;
    }
    let n = currentFrame - this.origin;
    for (let i = 0; i < out.length; ++i, ++n) {
      const q = this.queue;
      while (q.length && q[0].at + q[0].samples.length <= n) q.shift();
      out[i] = q.length && q[0].at <= n ? q[0].samples[n - q[0].at] / 32768 : 0;
    }
    return true;
  }
}

registerProcessor('pc-speaker', PcSpeaker);
