// The program's calls into its page (page.js keeps the page as Module.page; page_test.js its
// test API as Module.page.test).
mergeInto(LibraryManager.library, {
  web_local_time_ms: function () {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
  },
  web_clock_now_ms: function () {
    return Module.page.clockNowMs();
  },
  web_pause: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.pause(ms, wakeUp);
    });
  },
  web_next_event: function (code, capacity, fields) {
    const e = Module.page.events.shift();
    if (!e) return 0;
    stringToUTF8(e.code.length < capacity ? e.code : '', code, capacity);
    HEAP32[fields >> 2] = e.down ? 1 : 0;
    HEAP32[(fields >> 2) + 1] = e.modifiers;
    HEAP32[(fields >> 2) + 2] = e.character;
    return 1;
  },
  web_show_frame: function (rgba, firstRow, rows) {
    const row = 640 * 4;
    Module.page.showFrame(
        HEAPU8.subarray(rgba + firstRow * row, rgba + (firstRow + rows) * row), firstRow, rows);
  },
  web_started: function () {
    Module.page.started();
  },
  web_samples: function (first, latency, pointer, count) {
    Module.page.samples(first, latency, HEAP16.subarray(pointer >> 1, (pointer >> 1) + count));
  },
  web_finished: function (status, json) {
    Module.page.finished(status, UTF8ToString(json));
  },
  web_failed: function (message) {
    Module.page.failed(UTF8ToString(message));
  },
  web_start_wanted: function () {
    return Module.page.go ? 1 : 0;
  },
  // The learner's history (history.js).
  web_next_history_question: function (kind, kindCapacity, argument, argumentCapacity) {
    const q = Module.page.history.questions.shift();
    if (!q) return 0;
    stringToUTF8(q.kind, kind, kindCapacity);
    stringToUTF8(q.argument, argument, argumentCapacity);
    return q.id;
  },
  web_history_answer: function (id, ok, text) {
    Module.page.history.answered(id, ok !== 0, UTF8ToString(text));
  },
  web_history_changed: function (path) {
    Module.page.history.changed(UTF8ToString(path));
  },
  web_history_note: function (line) {
    Module.page.history.note(UTF8ToString(line));
  },
  web_show_title: function (title) {
    document.title = UTF8ToString(title);
  },
  // The test mode's (only called with ?test).
  web_next_script_wait_ms: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.test.nextScriptWait(wakeUp);
    });
  },
  web_screen_wanted: function () {
    return Module.page.test && Module.page.test.screenWanted() ? 1 : 0;
  },
  web_screen: function (json) {
    Module.page.test.answerScreen(JSON.parse(UTF8ToString(json)));
  },
});
