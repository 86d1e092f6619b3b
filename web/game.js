// Where the game runs: the module (gorvel.js) and the view it draws, in a worker that owns the
// page's canvas, so that the game's wakes, its drawing and handing frames to the browser all
// stay off the page's thread; or in the page itself, where a canvas cannot be handed over. The
// module's calls reach `gorvelMachine`; the sound, the storage and the end of a game go to the
// page (web/page.js) as messages.
'use strict';

var Module;
var gorvelMachine;

// Sets up the module's side. `post(message, transfer)` reaches the page; the page's messages go
// to the function returned.
function gorvelGame(post) {
  const g = {font: null, replay: null, speed: 1};
  let testing = false;
  let started = false, runtimeReady = false, begun = false;

  Module = {
    noInitialRun: true,
    print: function (s) { post({log: String(s)}); },
    printErr: function (s) { post({error: String(s)}); },
    onRuntimeInitialized: function () {
      try {
        FS.mkdirTree(STATE);
        FS.mount(IDBFS, {}, STATE);
        mounted = true;
        FS.syncfs(true, function () {
          runtimeReady = true;
          begin();
        });
      } catch (e) {
        runtimeReady = true;
        begin();
      }
    },
  };

  // ---- keys ---------------------------------------------------------------------------------

  const queue = [];   // each key's codes, waiting for the game
  let taken = 0;      // keys the game has taken, for the page's count of those waiting
  let waiter = null;  // the game's wait, woken by a key
  g.takeKeys = function (out, room) {
    let n = 0;
    while (queue.length && queue[0].length <= room - n) {
      for (const b of queue.shift()) HEAPU8[out + n++] = b;
      ++taken;
    }
    return n;
  };
  g.keysWaiting = function () {
    return queue.length;
  };

  // The game's wait: until a key (when `keyEnds`) or `ms` from now (never when negative). The
  // screen's blinking meanwhile is tended without waking the game: first `tendMs` from now,
  // then as the module says.
  let tendTimer = null;
  function tend() {
    tendTimer = null;
    const next = Module._web_tend();
    if (next >= 0) tendTimer = setTimeout(tend, next);
  }
  g.wait = function (ms, keyEnds, tendMs, wake) {
    if (testing) report();
    if (tendMs >= 0) tendTimer = setTimeout(tend, tendMs);
    let timer = null;
    const done = function () {
      if (timer !== null) clearTimeout(timer);
      if (tendTimer !== null) clearTimeout(tendTimer);
      tendTimer = null;
      if (waiter === done) waiter = null;
      wake();
    };
    if (keyEnds) waiter = done;
    if (ms >= 0) {
      timer = setTimeout(function () {
        timer = null;
        done();
      }, ms);
    }
  };

  // ---- the view -----------------------------------------------------------------------------

  // The VGA's pixels (720 x 400 for the text screen, 640 x 480 for the picture) go on the view
  // enlarged by whole numbers, to at least the size the page shows it at (`area`, in the
  // display's pixels); only the rectangles that changed, straight from the module's memory.
  let view = null;
  let area = [720, 540];
  let framePending = false;
  let firstFrame = false;
  function changed() {
    if (!framePending) {
      framePending = true;
      queueMicrotask(send);
    }
  }
  g.changed = changed;

  function send() {
    framePending = false;
    if (!begun || !view) return;
    const at = Module._web_take_changes();
    if (!at) return;
    const h32 = HEAP32, i = at >> 2;
    const px = h32[i] >>> 0, w = h32[i + 1], h = h32[i + 2], n = h32[i + 3];
    if (px === 0) return;
    if (!firstFrame) {
      firstFrame = true;
      post({firstFrame: performance.timeOrigin + performance.now()});
    }
    const rects = [];
    for (let k = 0; k < n; ++k) {
      const r = i + 4 + 4 * k;
      rects.push([h32[r], h32[r + 1], h32[r + 2], h32[r + 3]]);
    }
    const kx = Math.max(1, Math.ceil(area[0] / w)), ky = Math.max(1, Math.ceil(area[1] / h));
    view.update(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, px, w * h * 4), w, h), kx, ky,
                rects);
  }

  // The screen as the game last showed it: each cell's byte and attribute row by row, the cursor,
  // line input and the picture.
  function screen() {
    const at = begun ? Module._web_screen() : 0;
    if (!at) return null;
    const n = 80 * 25 * 2;
    const b = HEAPU8.subarray(at, at + n + 4);
    return {cells: Array.from(b.subarray(0, n)), cursor: [b[n], b[n + 1]], lineInput: !!b[n + 2],
            picture: !!b[n + 3]};
  }
  // For the page's tests: the screen and the keys taken, at each of the game's waits.
  function report() {
    post({shown: screen(), taken: taken});
  }

  // ---- the speaker and the files ------------------------------------------------------------

  g.tone = function (hz) {
    post({tone: hz});
  };

  // The page's storage, each file's bytes as the characters 0-255 of a string: a copy here,
  // which the page keeps up to date; writes go through the page and return once it has them.
  let files = null;  // null: the page's storage cannot be read
  const read = new Map();  // what the game last read of each file (null: none there)
  let storeDone = null;
  g.fileRead = function (path, buf, cap) {
    if (files === null) return -2;
    const s = files.get(path);
    read.set(path, s === undefined ? null : s);
    if (s === undefined) return -1;
    const n = Math.min(s.length, cap);
    for (let i = 0; i < n; ++i) HEAPU8[buf + i] = s.charCodeAt(i) & 0xff;
    return n;
  };
  g.fileWrite = function (path, buf, n, wake) {
    let s = '';
    for (let i = 0; i < n; i += 4096)
      s += String.fromCharCode.apply(null, HEAPU8.subarray(buf + i, buf + Math.min(n, i + 4096)));
    storeDone = function (ok) {
      storeDone = null;
      if (ok && files !== null) files.set(path, s);
      wake(ok ? 1 : 0);
    };
    // The page stores it only over what the game read: a list loaded meanwhile, on the page or
    // in another of its tabs, is not lost to it.
    post({store: [path, s, read.has(path) ? read.get(path) : null]});
  };

  // ---- recordings ---------------------------------------------------------------------------

  // Every game is recorded on the shelf, a folder in the module's file system kept in
  // IndexedDB, so the last games stay across reloads.
  const STATE = '/home/web_user/.local/state';
  const SHELF = STATE + '/gorvel/replays';
  let mounted = false;
  function keepShelf() {
    if (mounted) FS.syncfs(false, function () {});
  }
  function shelfNames() {
    try {
      return FS.readdir(SHELF).filter(function (n) { return n.endsWith('.replay'); }).sort().reverse();
    } catch (e) {
      return [];
    }
  }

  // ---- the end of a game --------------------------------------------------------------------

  g.ended = function (status, line) {
    send();
    keepShelf();
    if (testing) report();
    post({ended: status, line: line});
  };
  g.played = function (line, status) {
    send();
    if (testing) report();
    post({ended: status, line: line, outcome: line});
  };

  // ---- the start ----------------------------------------------------------------------------

  const font = fetch('font.bin').then(function (r) {
    if (!r.ok) throw new Error('font.bin: ' + r.status);
    return r.arrayBuffer();
  });
  function begin() {
    if (begun || !started || !runtimeReady || !g.font) return;
    begun = true;
    Module.callMain([]);
  }

  function receive(m) {
    if (m.keys) {
      queue.push(m.keys);
      if (waiter) {
        const w = waiter;
        waiter = null;
        w();
      }
    } else if (m.area) {
      area = m.area;
      // The same screen again, at the new size.
      if (begun) send();
    } else if (m.stored !== undefined) {
      if (storeDone) storeDone(m.stored);
    } else if (m.file) {
      if (files !== null) {
        if (m.file[1] === null) files.delete(m.file[0]);
        else files.set(m.file[0], m.file[1]);
      }
    } else if (m.files !== undefined) {
      files = m.files === null ? null : new Map(m.files);
    } else if (m.read) {
      send();
      const shown = screen();
      const [d, v] = view.read();
      post({read: m.read, w: d.width, h: d.height, px: d.data.buffer, vw: v.width, vh: v.height,
            vpx: v.data.buffer, screen: shown}, [d.data.buffer, v.data.buffer]);
    } else if (m.shelf) {
      keepShelf();
      post({shelf: shelfNames()});
    } else if (m.recording) {
      let bytes = null;
      try {
        bytes = FS.readFile(SHELF + '/' + m.recording);
      } catch (e) {
        post({error: m.recording + ': ' + e.message});
        return;
      }
      post({recording: m.recording, bytes: bytes}, [bytes.buffer]);
    } else if (m.keep) {
      keepShelf();
    } else if (m.start) {
      const s = m.start;
      testing = s.testing;
      area = s.area;
      files = s.files === null ? null : new Map(s.files);
      g.replay = s.replay;
      g.speed = s.speed;
      view = gorvelView(s.view, s.makeCanvas || function (w, h) { return new OffscreenCanvas(w, h); });
      font.then(function (b) {
        g.font = new Uint8Array(b);
        started = true;
        begin();
      }).catch(function (e) {
        post({ended: 2, line: 'gorvel: cannot start: ' + e.message});
      });
    }
  }

  gorvelMachine = g;
  return receive;
}

if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  const receive = gorvelGame(function (m, transfer) { self.postMessage(m, transfer || []); });
  self.onmessage = function (e) { receive(e.data); };
  importScripts('view.js', 'gorvel.js');
}
