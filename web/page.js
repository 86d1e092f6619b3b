// The page's side of gorvel's web machine: keys, the canvas, the speaker, the storage. The
// module (gorvel.js) calls into `gorvel`; it starts once the font is here.
'use strict';

var Module = {
  noInitialRun: true,
  print: function (s) { console.log(s); },
  printErr: function (s) { console.error(s); },
};

var gorvel = (function () {
  const view = document.getElementById('view');
  const screenBox = document.getElementById('screen');

  const g = {
    font: null,
    status: null,
    keyLog: [],     // with ?test: every key event's codes, for the tests
    toneLog: [],    // with ?test: every tone, for the tests
  };
  const testing = new URLSearchParams(location.search).has('test');

  // ---- keys ---------------------------------------------------------------------------------

  // The codes of one keydown (the module's decoder, on the PC's own scan codes), or null when
  // the key is not the game's (the browser keeps it); {fullscreen: true} for Alt+Enter.
  function decode(e) {
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                 (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0);
    const text = Module._web_key_text();
    stringToUTF8(e.code || '', text, 64);
    stringToUTF8(e.key || '', text + 64, 64);
    const r = Module._web_key(mods);
    if (r === -1) return null;
    if (r === -2) return {fullscreen: true};
    const codes = [];
    for (let i = 0; i < (r & 0xff); ++i) codes.push((r >> (8 * (i + 1))) & 0xff);
    return codes;
  }
  g.decode = decode;

  const queue = [];      // each key's codes, waiting for the game
  let waiter = null;     // the game's wait, woken by a key
  let ended = false;

  function wake() {
    if (waiter) {
      const w = waiter;
      waiter = null;
      w();
    }
  }

  function cp437(cp) {
    return Module._web_cp437 ? Module._web_cp437(cp) : (cp >= 0x20 && cp < 0x7f ? cp : -1);
  }

  function onKey(e) {
    if (ended || e.isComposing) return;
    startSound();
    if (!g.running) return;
    const k = decode(e);
    if (!k) return;
    e.preventDefault();
    if (k.fullscreen) {
      toggleFullscreen();
      return;
    }
    if (testing) g.keyLog.push(k);
    queue.push(k);
    wake();
  }
  // The screen as the game last showed it (for the tests).
  g.screen = function () {
    const at = Module._web_screen();
    if (!at) return null;
    const n = 80 * 25 * 2;
    const b = HEAPU8.subarray(at, at + n + 4);
    return {cells: Array.from(b.subarray(0, n)), cursor: [b[n], b[n + 1]], lineInput: !!b[n + 2],
            picture: !!b[n + 3]};
  };
  g.press = function (codes) {
    queue.push(codes);
    wake();
  };

  g.takeKeys = function (out, room) {
    let n = 0;
    while (queue.length && queue[0].length <= room - n) {
      for (const b of queue.shift()) HEAPU8[out + n++] = b;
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

  // The on-screen pad, for a phone or a tablet: shown at the start where the pointer is a
  // finger, and with "keys". Letters come from the system's own keyboard, typed into a field
  // that "abc" focuses.
  const pad = document.getElementById('pad');
  const padButton = document.getElementById('pad-button');
  function showPad(on) {
    pad.hidden = !on;
    padButton.setAttribute('aria-pressed', String(on));
  }
  showPad(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  padButton.addEventListener('click', function () {
    showPad(pad.hidden);
    screenBox.focus();
  });
  pad.addEventListener('pointerdown', function (e) {
    const b = e.target.closest('button[data-codes]');
    if (!b || ended) return;
    e.preventDefault();
    startSound();
    g.press(b.dataset.codes.split(',').map(Number));
  });
  const typed = document.getElementById('typed');
  document.getElementById('letters').addEventListener('click', function () {
    typed.focus();
  });
  typed.addEventListener('input', function () {
    for (const c of typed.value) {
      const b = cp437(c.codePointAt(0));
      if (b >= 0x20 && !ended) g.press([b]);
    }
    typed.value = '';
  });
  typed.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' || e.key === 'Backspace' || e.key === 'Escape') onKey(e);
  });

  // ---- the screen ---------------------------------------------------------------------------

  // The view is the VGA's pixels (720 x 400 for the text screen, 640 x 480 for the picture)
  // enlarged by whole numbers without smoothing, to at least the size it is shown at; the
  // browser then shows it smoothly at that size, at 4:3 on the page's black. After each of the
  // game's turns, only what changed goes to the view (web/view.js), drawn in a worker where the
  // browser lets one own the canvas.
  let kx = 1, ky = 1, shownW = 0, shownH = 0;
  let placed = false;   // the view's size and place fit the page
  let framePending = false;
  let reads = 0;        // the tests' readings of the screen, waiting for the worker
  const readDone = {};
  let screen = null;    // the view in the page, where there is no worker for it
  let worker = null;
  if (view.transferControlToOffscreen && typeof Worker === 'function') {
    worker = new Worker('view.js');
    const canvas = view.transferControlToOffscreen();
    worker.postMessage({view: canvas}, [canvas]);
    worker.onmessage = function (e) {
      const done = readDone[e.data.read];
      delete readDone[e.data.read];
      done(e.data);
    };
  }
  function frame() {
    if (!framePending) {
      framePending = true;
      queueMicrotask(send);
    }
  }
  g.changed = frame;

  function place(w, h) {
    const dpr = window.devicePixelRatio || 1;
    const W = screenBox.clientWidth, H = screenBox.clientHeight;
    let aw = W, ah = W * 3 / 4;
    if (ah > H) {
      ah = H;
      aw = H * 4 / 3;
    }
    kx = Math.max(1, Math.ceil(aw * dpr / w));
    ky = Math.max(1, Math.ceil(ah * dpr / h));
    const style = view.style;
    style.width = aw + 'px';
    style.height = ah + 'px';
    style.left = (W - aw) / 2 + 'px';
    style.top = (H - ah) / 2 + 'px';
    placed = true;
  }

  function send() {
    framePending = false;
    if (!g.running) return;  // the module is not there yet
    const at = Module._web_take_changes();
    if (!at) return;
    const h32 = HEAP32, i = at >> 2;
    const px = h32[i] >>> 0, w = h32[i + 1], h = h32[i + 2], n = h32[i + 3];
    if (px === 0) return;
    // When the first screen went to the view, from the page's start (the benchmark reads it).
    if (g.firstFrame === undefined) g.firstFrame = performance.now();
    if (!placed || w !== shownW || h !== shownH) place(w, h);
    shownW = w;
    shownH = h;
    const rects = [], moved = [];
    for (let k = 0; k < n; ++k) {
      const r = i + 4 + 4 * k;
      const x = h32[r], y = h32[r + 1], rw = h32[r + 2], rh = h32[r + 3];
      const bytes = new Uint8Array(rw * rh * 4);
      for (let row = 0; row < rh; ++row) {
        const from = px + ((y + row) * w + x) * 4;
        bytes.set(HEAPU8.subarray(from, from + rw * 4), row * rw * 4);
      }
      rects.push([x, y, rw, rh, bytes.buffer]);
      moved.push(bytes.buffer);
    }
    const m = {w: w, h: h, kx: kx, ky: ky, rects: rects};
    if (worker) {
      worker.postMessage(m, moved);
    } else {
      if (!screen) {
        screen = gorvelView(view, function (cw, ch) {
          const c = document.createElement('canvas');
          c.width = cw;
          c.height = ch;
          return c;
        });
      }
      screen.update(m);
    }
  }

  // The VGA's pixels and the view's, with the screen they show (for the tests): `done` gets
  // {w, h, px, vw, vh, vpx, screen}, the pixels as RGBA bytes.
  g.readScreen = function (done) {
    send();
    const shown = g.screen();
    const give = function (d) {
      done({w: d.w, h: d.h, px: new Uint8Array(d.px), vw: d.vw, vh: d.vh,
            vpx: new Uint8Array(d.vpx), screen: shown});
    };
    if (!worker) {
      const [d, v] = screen.read();
      give({w: d.width, h: d.height, px: d.data.buffer, vw: v.width, vh: v.height,
            vpx: v.data.buffer});
      return;
    }
    readDone[++reads] = give;
    worker.postMessage({read: reads});
  };
  new ResizeObserver(function () {
    placed = false;
    if (g.running) {
      // The same screen again, at the new size.
      framePending = true;
      send();
    }
  }).observe(screenBox);

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else screenBox.requestFullscreen().catch(function () {});
    screenBox.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  // ---- the speaker --------------------------------------------------------------------------

  let audio = null, osc = null, gain = null, hz = 0, muted = false, started = 0;
  // A tone sounds for at least this long, as the PC's cone gave a click for a tone switched on
  // and at once off again.
  const PULSE = 0.001;
  // Browsers allow sound only after a gesture: the sound system made before one (for a
  // playback's first tone) waits, and the first key or click lets it play.
  function startSound() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    audio = new Ctx();
    gain = audio.createGain();
    gain.gain.setValueAtTime(0, audio.currentTime);
    gain.connect(audio.destination);
    osc = audio.createOscillator();
    osc.type = 'square';
    osc.connect(gain);
    osc.start();
    setTone();
  }
  function setTone() {
    if (!audio) return;
    const now = audio.currentTime;
    if (hz > 0) {
      started = now;
      osc.frequency.setValueAtTime(hz, now);
    }
    // Quiet: a square wave at full scale is far louder than anything else a page plays.
    const level = hz > 0 && !muted ? 0.08 : 0;
    gain.gain.setValueAtTime(level, level ? now : Math.max(now, started + PULSE));
  }
  g.tone = function (f) {
    hz = f;
    if (testing) g.toneLog.push(f);
    // A playback sounds without a key: its sound system is made at its first tone.
    if (!audio && g.replay && f > 0) startSound();
    setTone();
  };
  const muteButton = document.getElementById('mute');
  muteButton.addEventListener('click', function () {
    muted = !muted;
    muteButton.setAttribute('aria-pressed', String(muted));
    setTone();
    screenBox.focus();
  });

  // ---- files --------------------------------------------------------------------------------

  // Each file is one entry of localStorage, its bytes as the characters 0-255 of a string.
  const PREFIX = 'gorvel:';
  g.fileRead = function (path, buf, cap) {
    let s;
    try {
      s = localStorage.getItem(PREFIX + path);
    } catch (e) {
      return -2;
    }
    if (s === null) return -1;
    const n = Math.min(s.length, cap);
    for (let i = 0; i < n; ++i) HEAPU8[buf + i] = s.charCodeAt(i) & 0xff;
    return n;
  };
  g.fileWrite = function (path, buf, n) {
    let s = '';
    for (let i = 0; i < n; i += 4096)
      s += String.fromCharCode.apply(null, HEAPU8.subarray(buf + i, buf + Math.min(n, i + 4096)));
    try {
      localStorage.setItem(PREFIX + path, s);
      return 1;
    } catch (e) {
      return 0;
    }
  };

  // The score lists move between the page and a desktop install as their files.
  const listChoice = document.getElementById('list');
  const listFile = document.getElementById('list-file');
  const note = document.getElementById('note');
  const LIST_MAX = 64 * 1024;  // far more than any list holds
  function listKey(name) {
    return PREFIX + '/gorvel/' + name;  // the program's folder, where the game keeps them
  }
  function download(name, bytes) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
  }
  document.getElementById('download-list').addEventListener('click', function () {
    const name = listChoice.value;
    const s = localStorage.getItem(listKey(name));
    if (s === null) {
      note.textContent = name + ': no list yet';
    } else {
      download(name, Uint8Array.from(s, function (c) { return c.charCodeAt(0); }));
      note.textContent = '';
    }
    screenBox.focus();
  });
  document.getElementById('load-list').addEventListener('click', function () {
    listFile.value = '';
    listFile.click();
  });
  listFile.addEventListener('change', function () {
    const f = listFile.files[0];
    if (!f) return;
    // A file that ends as one of the lists does (Gorvel.sc1, "Gorvel (2).SC1") is that list;
    // any other is the one chosen.
    const ending = /\.sc([12])$/i.exec(f.name);
    const name = ending ? 'Gorvel.sc' + ending[1] : listChoice.value;
    if (f.size > LIST_MAX) {
      note.textContent = f.name + ': too large for a score list';
      return;
    }
    f.arrayBuffer().then(function (b) {
      const bytes = new Uint8Array(b);
      let s = '';
      for (let i = 0; i < bytes.length; i += 4096)
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
      localStorage.setItem(listKey(name), s);
      note.textContent = name + ' loaded';
      screenBox.focus();
    }).catch(function (e) {
      note.textContent = f.name + ': ' + e.message;
    });
  });

  // ---- the end of a game --------------------------------------------------------------------

  g.ended = function (status, line) {
    ended = true;
    g.status = status;
    keepShelf();
    document.getElementById('ended-text').textContent = line ||
        (status === 0 || status === 1 ? 'Het spel is afgelopen.' : 'Het spel is gestopt (' + status + ').');
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
  };
  document.getElementById('again').addEventListener('click', function () {
    // A new game, not the recording again.
    if (params.has('replay')) {
      params.delete('replay');
      location.search = params.toString();
    } else {
      location.reload();
    }
  });

  screenBox.addEventListener('keydown', onKey);
  screenBox.addEventListener('pointerdown', function () {
    startSound();
    screenBox.focus();
  });

  // ---- recordings -------------------------------------------------------------------------

  // Every game is recorded on the shelf, a folder in the module's file system kept in
  // IndexedDB, so the last games stay across reloads.
  const STATE = '/home/web_user/.local/state';
  const SHELF = STATE + '/gorvel/replays';
  function keepShelf() {
    if (typeof FS !== 'undefined' && g.mounted) FS.syncfs(false, function () {});
  }
  function shelfNames() {
    try {
      return FS.readdir(SHELF).filter(function (n) { return n.endsWith('.replay'); }).sort().reverse();
    } catch (e) {
      return [];
    }
  }
  const shelfBox = document.getElementById('shelf');
  const shelfButton = document.getElementById('recordings');
  shelfButton.addEventListener('click', function () {
    const open = shelfBox.hidden;
    shelfBox.hidden = !open;
    shelfButton.setAttribute('aria-expanded', String(open));
    if (open) {
      keepShelf();
      const list = document.getElementById('shelf-list');
      list.textContent = '';
      const names = shelfNames();
      if (!names.length) list.textContent = 'no recordings yet';
      for (const name of names.slice(0, 10)) {
        const a = document.createElement('a');
        a.textContent = name;
        a.href = '#';
        a.addEventListener('click', function (e) {
          e.preventDefault();
          download(name, FS.readFile(SHELF + '/' + name));
        });
        const li = document.createElement('li');
        li.appendChild(a);
        list.appendChild(li);
      }
    }
    screenBox.focus();
  });
  window.addEventListener('pagehide', keepShelf);

  // A recording to play back: given as ?replay=URL (of this page's own site), dropped on the
  // page or chosen with "play a recording". A dropped or chosen one is held for the reload that
  // starts its playback.
  const speedChoice = document.getElementById('speed');
  const params = new URLSearchParams(location.search);
  if (params.has('speed')) speedChoice.value = params.get('speed');
  function playText(text) {
    sessionStorage.setItem('gorvel:replay', text);
    sessionStorage.setItem('gorvel:speed', speedChoice.value);
    location.reload();
  }
  function playFile(f) {
    if (f.size > 16 << 20) {
      note.textContent = f.name + ': too large for a recording';
      return;
    }
    f.text().then(playText);
  }
  const recordingFile = document.getElementById('recording-file');
  document.getElementById('play-recording').addEventListener('click', function () {
    recordingFile.value = '';
    recordingFile.click();
  });
  recordingFile.addEventListener('change', function () {
    if (recordingFile.files[0]) playFile(recordingFile.files[0]);
  });
  screenBox.addEventListener('dragover', function (e) {
    e.preventDefault();
    screenBox.classList.add('dropping');
  });
  screenBox.addEventListener('dragleave', function () {
    screenBox.classList.remove('dropping');
  });
  screenBox.addEventListener('drop', function (e) {
    e.preventDefault();
    screenBox.classList.remove('dropping');
    if (e.dataTransfer.files[0]) playFile(e.dataTransfer.files[0]);
  });
  function replayText() {
    const held = sessionStorage.getItem('gorvel:replay');
    if (held !== null) {
      sessionStorage.removeItem('gorvel:replay');
      speedChoice.value = sessionStorage.getItem('gorvel:speed') || '1';
      return Promise.resolve(held);
    }
    if (!params.has('replay')) return Promise.resolve(null);
    // Only from the page's own site: a link cannot make the page fetch from elsewhere.
    const url = new URL(params.get('replay'), location.href);
    if (url.origin !== location.origin)
      return Promise.reject(new Error('a recording is played only from this site: ' + url.origin));
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error(url.pathname + ': ' + r.status);
      return r.text();
    });
  }
  g.played = function (line, status) {
    g.outcome = line;
    g.ended(status, line);
  };

  // ---- the start ----------------------------------------------------------------------------

  const runtime = new Promise(function (resolve) {
    Module.onRuntimeInitialized = function () {
      try {
        FS.mkdirTree(STATE);
        FS.mount(IDBFS, {}, STATE);
        g.mounted = true;
        FS.syncfs(true, function () { resolve(); });
      } catch (e) {
        resolve();
      }
    };
  });
  const font = fetch('font.bin').then(function (r) {
    if (!r.ok) throw new Error('font.bin: ' + r.status);
    return r.arrayBuffer();
  });
  Promise.all([font, replayText(), runtime]).then(function (got) {
    g.font = new Uint8Array(got[0]);
    g.replay = got[1];
    g.speed = Number(speedChoice.value);
    screenBox.focus();
    g.running = true;
    Module.callMain([]);
  }).catch(function (e) {
    g.ended(2, 'gorvel: cannot start: ' + e.message);
  });
  return g;
})();
