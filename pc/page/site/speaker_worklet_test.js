// The speaker as the page's test API hears it (page_test.js): on virtual time a recorder that
// keeps every block it is sent and plays nothing; on real time the speaker itself, watched for
// the samples that came too late and for the onset of each tone; and, in an offline context, the
// speaker itself fed what the recorder got.
import { PcSpeaker } from './speaker_worklet.js';

class PcSpeakerRecorder extends AudioWorkletProcessor {
  constructor() {
    super();
    this.received = [];
    this.port.onmessage = (event) => this.message(event.data);
  }

  message(data) {
    if (data.type === 'samples') {
      this.received.push(data);
    } else if (data.type === 'blocks') {
      this.port.postMessage({ type: 'blocks', blocks: this.received });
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
    }
  }

  process(inputs, outputs) {
    outputs[0][0].fill(0);
    return true;
  }
}

class PcSpeakerWatched extends PcSpeaker {
  constructor() {
    super();
    this.late = 0;  // samples of sound that came after their time (heard as a gap)
    this.silentRun = 0;
    this.placed = [];  // each block's first sample, latency and length
  }

  message(data) {
    if (data.type === 'stats') {
      this.port.postMessage({ type: 'stats', late: this.late, placed: this.placed });
      return;
    }
    if (data.type === 'samples') this.placed.push([data.first, data.latency, data.samples.length]);
    if (data.type === 'samples' && this.origin !== null) {
      // What of it is already past will not be heard.
      const past = Math.min(data.samples.length,
                            currentFrame - this.origin - data.first - data.latency);
      for (let i = 0; i < past; ++i) if (data.samples[i] !== 0) ++this.late;
    }
    super.message(data);
  }

  process(inputs, outputs) {
    super.process(inputs, outputs);
    // A tone's onset: sound after 50 ms of silence.
    const out = outputs[0][0];
    for (let i = 0; i < out.length; ++i) {
      if (Math.abs(out[i]) > 64 / 32768) {
        if (this.silentRun >= 2400) this.port.postMessage({ type: 'onset', frame: currentFrame + i });
        this.silentRun = 0;
      } else {
        ++this.silentRun;
      }
    }
    return true;
  }
}

// The speaker given its origin and every block as it is constructed, before its first render
// quantum: a message to a processor may arrive after an offline rendering has begun.
class PcSpeakerFed extends PcSpeaker {
  constructor(options) {
    super();
    const { origin, blocks } = options.processorOptions;
    this.message({ type: 'origin', frame: origin });
    for (const block of blocks) this.message(block);
  }
}

registerProcessor('pc-speaker-recorder', PcSpeakerRecorder);
registerProcessor('pc-speaker-watched', PcSpeakerWatched);
registerProcessor('pc-speaker-fed', PcSpeakerFed);
