// The page's side of gorvel's web machine: keys, the canvas's place, the speaker, the storage,
// the buttons. The game runs where web/game.js says (a worker that owns the canvas, or here);
// the two talk by messages.
'use strict';

var gorvel = (function () {
  const view = document.getElementById('view');
  const screenBox = document.getElementById('screen');

  const g = {
    status: null,
    keyLog: [],     // with ?test: every key event's codes, for the tests
    toneLog: [],    // with ?test: every tone, for the tests
  };
  const testing = new URLSearchParams(location.search).has('test');

  // ---- keys ---------------------------------------------------------------------------------

  // The keys' own module (keys.js), which decodes them on the PC's scan codes.
  let keyModule = null;
  gorvelKeys().then(function (k) { keyModule = k; });

  // The codes of one keydown, or null when the key is not the game's (the browser keeps it);
  // {fullscreen: true} for Alt+Enter.
  function decode(e) {
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                 (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0);
    const text = keyModule._web_key_text();
    keyModule.stringToUTF8(e.code || '', text, 64);
    keyModule.stringToUTF8(e.key || '', text + 64, 64);
    const r = keyModule._web_key(mods);
    if (r === -1) return null;
    if (r === -2) return {fullscreen: true};
    const codes = [];
    for (let i = 0; i < (r & 0xff); ++i) codes.push((r >> (8 * (i + 1))) & 0xff);
    return codes;
  }

  let ended = false;
  let sent = 0;          // keys sent to the game
  let taken = 0;         // of those, the ones it has taken, as it last said

  function cp437(cp) {
    return keyModule ? keyModule._web_cp437(cp) : (cp >= 0x20 && cp < 0x7f ? cp : -1);
  }

  function onKey(e) {
    if (ended || e.isComposing) return;
    startSound();
    if (!g.running || !keyModule) return;
    const k = decode(e);
    if (!k) return;
    e.preventDefault();
    if (k.fullscreen) {
      toggleFullscreen();
      return;
    }
    if (testing) g.keyLog.push(k);
    g.press(k);
  }
  // The screen as the game last showed it, and the keys it has not taken yet (for the tests).
  g.screen = function () {
    return shown;
  };
  g.keysWaiting = function () {
    return sent - taken;
  };
  g.press = function (codes) {
    ++sent;
    toGame({keys: codes});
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

  // The view is shown at 4:3, as large as fits, on the page's black; the game draws it enlarged
  // by whole numbers to at least that size (in the display's pixels), and the browser shows it
  // smoothly at its size.
  let shown = null;     // with ?test: the screen as the game last showed it
  let reads = 0;        // the tests' readings of the screen, waiting for the game
  const readDone = {};
  function place() {
    const dpr = window.devicePixelRatio || 1;
    const W = screenBox.clientWidth, H = screenBox.clientHeight;
    let aw = W, ah = W * 3 / 4;
    if (ah > H) {
      ah = H;
      aw = H * 4 / 3;
    }
    const style = view.style;
    style.width = aw + 'px';
    style.height = ah + 'px';
    style.left = (W - aw) / 2 + 'px';
    style.top = (H - ah) / 2 + 'px';
    return [aw * dpr, ah * dpr];
  }

  // The VGA's pixels and the view's, with the screen they show (for the tests): `done` gets
  // {w, h, px, vw, vh, vpx, screen}, the pixels as RGBA bytes.
  g.readScreen = function (done) {
    readDone[++reads] = function (d) {
      done({w: d.w, h: d.h, px: new Uint8Array(d.px), vw: d.vw, vh: d.vh,
            vpx: new Uint8Array(d.vpx), screen: d.screen});
    };
    toGame({read: reads});
  };
  let sized = false;
  new ResizeObserver(function () {
    const area = place();
    if (sized) toGame({area: area});
    sized = true;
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
  function tone(f) {
    hz = f;
    if (testing) g.toneLog.push(f);
    // A playback sounds without a key: its sound system is made at its first tone.
    if (!audio && g.replay && f > 0) startSound();
    setTone();
  }
  const muteButton = document.getElementById('mute');
  muteButton.addEventListener('click', function () {
    muted = !muted;
    muteButton.setAttribute('aria-pressed', String(muted));
    setTone();
    screenBox.focus();
  });

  // ---- files --------------------------------------------------------------------------------

  // Each file is one entry of localStorage, its bytes as the characters 0-255 of a string. The
  // game keeps a copy of them, which the page keeps up to date: its writes come here.
  const PREFIX = 'gorvel:';
  function storedFiles() {
    try {
      const got = [];
      for (let i = 0; i < localStorage.length; ++i) {
        const k = localStorage.key(i);
        if (k.startsWith(PREFIX)) got.push([k.slice(PREFIX.length), localStorage.getItem(k)]);
      }
      return got;
    } catch (e) {
      return null;
    }
  }
  // Stores `s` where `was` still is (null: nothing).
  function store(path, s, was) {
    try {
      if (localStorage.getItem(PREFIX + path) !== was) return false;
      localStorage.setItem(PREFIX + path, s);
      return true;
    } catch (e) {
      return false;
    }
  }
  // Another of the page's tabs changed a file.
  window.addEventListener('storage', function (e) {
    if (e.key === null) {
      const files = storedFiles() || [];
      toGame({files: files});
    } else if (e.key.startsWith(PREFIX)) {
      toGame({file: [e.key.slice(PREFIX.length), e.newValue]});
    }
  });

  // The score lists move between the page and a desktop install as their files.
  const listChoice = document.getElementById('list');
  const listFile = document.getElementById('list-file');
  const note = document.getElementById('note');
  const LIST_MAX = 64 * 1024;  // far more than any list holds
  // The game names its lists by their file names alone.
  function listKey(name) {
    return PREFIX + name;
  }
  // Lists loaded by an earlier page went where the game never read them: they are its lists now,
  // unless the game has written its own since.
  for (const name of ['Gorvel.sc1', 'Gorvel.sc2']) {
    try {
      const early = localStorage.getItem(PREFIX + '/gorvel/' + name);
      if (early === null) continue;
      if (localStorage.getItem(listKey(name)) === null) localStorage.setItem(listKey(name), early);
      localStorage.removeItem(PREFIX + '/gorvel/' + name);
    } catch (e) {
      break;
    }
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
      toGame({file: [listKey(name).slice(PREFIX.length), s]});
      note.textContent = name + ' loaded';
      screenBox.focus();
    }).catch(function (e) {
      note.textContent = f.name + ': ' + e.message;
    });
  });

  // ---- the end of a game --------------------------------------------------------------------

  function end(status, line) {
    ended = true;
    g.status = status;
    document.getElementById('ended-text').textContent = line ||
        (status === 0 || status === 1 ? 'Het spel is afgelopen.' : 'Het spel is gestopt (' + status + ').');
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
  }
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

  // The last games, as the game's shelf of recordings holds them.
  const shelfBox = document.getElementById('shelf');
  const shelfButton = document.getElementById('recordings');
  shelfButton.addEventListener('click', function () {
    const open = shelfBox.hidden;
    shelfBox.hidden = !open;
    shelfButton.setAttribute('aria-expanded', String(open));
    if (open) toGame({shelf: true});
    screenBox.focus();
  });
  function showShelf(names) {
    const list = document.getElementById('shelf-list');
    list.textContent = '';
    if (!names.length) list.textContent = 'no recordings yet';
    for (const name of names.slice(0, 10)) {
      const a = document.createElement('a');
      a.textContent = name;
      a.href = '#';
      a.addEventListener('click', function (e) {
        e.preventDefault();
        toGame({recording: name});
      });
      const li = document.createElement('li');
      li.appendChild(a);
      list.appendChild(li);
    }
  }
  window.addEventListener('pagehide', function () {
    toGame({keep: true});
  });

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
  // ---- the game's messages --------------------------------------------------------------

  function fromGame(m) {
    if (m.tone !== undefined) {
      tone(m.tone);
    } else if (m.store) {
      toGame({stored: store(m.store[0], m.store[1], m.store[2])});
    } else if (m.shown !== undefined) {
      shown = m.shown;
      taken = m.taken;
    } else if (m.read) {
      const done = readDone[m.read];
      delete readDone[m.read];
      done(m);
    } else if (m.firstFrame) {
      // When the first screen went to the view, from the page's start (the benchmark reads it).
      if (g.firstFrame === undefined) g.firstFrame = m.firstFrame - performance.timeOrigin;
    } else if (m.ended !== undefined) {
      if (m.outcome !== undefined) g.outcome = m.outcome;
      end(m.ended, m.line);
    } else if (m.shelf) {
      showShelf(m.shelf);
    } else if (m.recording) {
      download(m.recording, m.bytes);
    } else if (m.log !== undefined) {
      console.log(m.log);
    } else if (m.error !== undefined) {
      console.error(m.error);
    }
  }

  // ---- the start ----------------------------------------------------------------------------

  // In a worker that owns the canvas where the browser lets one; else here, its scripts loaded
  // after this one.
  let toGame;
  let start;
  if (view.transferControlToOffscreen && typeof Worker === 'function') {
    const worker = new Worker('game.js');
    worker.onmessage = function (e) { fromGame(e.data); };
    // The game failed where it runs (a script that did not load, a fault): it has stopped.
    worker.onerror = function (e) {
      console.error('gorvel: ' + e.message);
      if (!ended) end(2, 'gorvel: ' + e.message);
    };
    toGame = function (m) { worker.postMessage(m); };
    const canvas = view.transferControlToOffscreen();
    start = function (s) {
      s.view = canvas;
      worker.postMessage({start: s}, [canvas]);
    };
  } else {
    let receive = null;
    const early = [];
    toGame = function (m) {
      if (receive) queueMicrotask(function () { receive(m); });
      else early.push(m);
    };
    const scripts = ['view.js', 'game.js', 'gorvel.js'].map(function (src) {
      const el = document.createElement('script');
      el.src = src;
      el.async = false;
      return el;
    });
    scripts[1].onload = function () {
      receive = gorvelGame(function (m) { queueMicrotask(function () { fromGame(m); }); });
      for (const m of early.splice(0)) toGame(m);
    };
    for (const el of scripts) document.body.appendChild(el);
    start = function (s) {
      s.view = view;
      s.makeCanvas = function (cw, ch) {
        const c = document.createElement('canvas');
        c.width = cw;
        c.height = ch;
        return c;
      };
      toGame({start: s});
    };
  }

  replayText().then(function (text) {
    g.replay = text;
    screenBox.focus();
    g.running = true;
    start({testing: testing, area: place(), files: storedFiles(), replay: text,
           speed: Number(speedChoice.value)});
  }).catch(function (e) {
    end(2, 'gorvel: cannot start: ' + e.message);
  });
  return g;
})();
