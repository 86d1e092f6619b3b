#!/usr/bin/python3
"""The web page in Debian's headless chromium: the game's screens read back from the canvas pixel
by pixel, the keys' codes, the speaker's tones in the audio graph, the score lists in the
browser's storage, and no error on the console.

    page_test.py BUILD_WEB [GORVEL] [unittest arguments]
"""

import base64
import functools
import glob
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select

SITE = None  # the built page's folder
GORVEL = None  # the desktop program, which checks the page's recordings
REPLAYS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'replays'))

VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]

# The Web Audio graph, watched: every frequency an oscillator is set to, and each gain, in order.
AUDIO_PROBE = """
window.audioLog = [];
window.oscillators = [];
(function () {
  const P = window.AudioParam.prototype, set = P.setValueAtTime;
  P.setValueAtTime = function (v, t) {
    window.audioLog.push([this.__gorvelName || '?', v]);
    return set.call(this, v, t);
  };
  const C = window.AudioContext.prototype;
  const osc = C.createOscillator, gain = C.createGain;
  C.createOscillator = function () {
    const o = osc.call(this);
    o.frequency.__gorvelName = 'frequency';
    window.oscillators.push(o);
    return o;
  };
  C.createGain = function () {
    const g = gain.call(this);
    g.gain.__gorvelName = 'gain';
    return g;
  };
})();
"""


class Quiet(http.server.SimpleHTTPRequestHandler):
    """The page, with the recordings of tests/replays under /replays/."""

    def translate_path(self, path):
        if path.startswith('/replays/'):
            return os.path.join(REPLAYS, os.path.basename(path.split('?')[0]))
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def font_glyphs():
    with open(os.path.join(SITE, 'font.bin'), 'rb') as f:
        data = f.read()
    assert len(data) == 256 * 16
    return data


def vga_text(glyphs, screen, blink_on, cursor_on):
    """The 720 x 400 pixels, as 0xRRGGBB, the VGA draws of `screen` at the given phases."""
    cells = screen['cells']
    ccol, crow = screen['cursor']
    out = [0] * (720 * 400)
    for row in range(25):
        for col in range(80):
            ch, attr = cells[(row * 80 + col) * 2], cells[(row * 80 + col) * 2 + 1]
            fg, bg = attr & 0x0F, (attr >> 4) & 7
            if attr & 0x80 and not blink_on:
                fg = bg
            cursor = -1
            if cursor_on and col + 1 == ccol and row + 1 == crow:
                ink = fg if not (attr & 0x80) else attr & 0x0F
                ink = attr & 0x0F
                if ink == bg and screen['lineInput']:
                    ink = 7
                if ink != bg:
                    cursor = ink
            for y in range(16):
                bits = glyphs[ch * 16 + y]
                line = bits << 1 | (1 if 0xC0 <= ch <= 0xDF and bits & 1 else 0)
                ink = fg
                if cursor >= 0 and y in (13, 14):
                    line, ink = 0x1FF, cursor
                base = (row * 16 + y) * 720 + col * 9
                for x in range(9):
                    out[base + x] = VGA[ink] if line & (0x100 >> x) else VGA[bg]
    return out


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = serve(SITE)
        cls.url = 'http://127.0.0.1:%d/' % cls.server.server_address[1]
        opts = webdriver.ChromeOptions()
        opts.binary_location = '/usr/bin/chromium'
        # The tests run as root in CI, where chromium's sandbox cannot start.
        for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1024,800',
                  '--autoplay-policy=no-user-gesture-required', '--disable-dev-shm-usage'):
            opts.add_argument(a)
        opts.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        cls.browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=opts)
        cls.browser.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                    {'source': AUDIO_PROBE})
        cls.glyphs = font_glyphs()
        cls.downloads = tempfile.mkdtemp(prefix='gorvel-web-')
        cls.browser.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': cls.downloads})

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.downloads)

    def setUp(self):
        self.browser.get(self.url + '?test')
        self.wait_for(lambda: self.js('return gorvel.screen() !== null'), 'the first screen')
        self.screen_box = self.browser.find_element(By.ID, 'screen')

    def tearDown(self):
        errors = [e['message'] for e in self.browser.get_log('browser')
                  if e['level'] == 'SEVERE']
        self.assertEqual(errors, [], 'errors on the console')

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def wait_for(self, cond, what, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            got = cond()
            if got:
                return got
            time.sleep(0.05)
        self.fail('waited in vain for ' + what)

    def keys(self, *keys):
        for k in keys:
            self.screen_box.send_keys(k)

    def text(self, row):
        cells = self.js('return gorvel.screen()')['cells']
        return bytes(cells[(row - 1) * 160:row * 160:2]).decode('cp437')

    def canvas(self):
        """The canvas's own pixels (the VGA's) and the screen they show, read in one go."""
        got = self.browser.execute_async_script("""
          const done = arguments[arguments.length - 1];
          gorvel.readScreen(function (r) {
            let s = '';
            for (let i = 0; i < r.px.length; i += 4)
              s += String.fromCharCode(r.px[i], r.px[i + 1], r.px[i + 2]);
            // The view shown: each of its pixels is the one of the VGA's it enlarges.
            const kx = r.vw / r.w, ky = r.vh / r.h;
            let wrong = Number.isInteger(kx) && Number.isInteger(ky) ? 0 : -1, first = null;
            for (let y = 0; wrong >= 0 && y < r.vh; ++y)
              for (let x = 0; x < r.vw; ++x) {
                const v = (y * r.vw + x) * 4, p = (Math.floor(y / ky) * r.w + Math.floor(x / kx)) * 4;
                if (r.vpx[v] !== r.px[p] || r.vpx[v + 1] !== r.px[p + 1] ||
                    r.vpx[v + 2] !== r.px[p + 2]) {
                  if (!wrong) first = [x, y];
                  ++wrong;
                }
              }
            done([r.w, r.h, btoa(s), r.screen, [r.vw, r.vh, wrong, first]]);
          });""")
        w, h, b64, screen, view = got
        vw, vh, wrong, first = view
        self.assertEqual(wrong, 0, 'the view of %d x %d enlarges the screen by whole numbers, '
                         'pixel for pixel (first wrong at %s)' % (vw, vh, first))
        raw = base64.b64decode(b64)
        px = [raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2] for i in range(0, len(raw), 3)]
        return w, h, px, screen

    def assert_as_drawn(self, what):
        w, h, px, screen = self.canvas()
        self.assertEqual((w, h), (720, 400), what)
        best = None
        for blink_on in (True, False):
            for cursor_on in (True, False):
                want = vga_text(self.glyphs, screen, blink_on, cursor_on)
                wrong = [i for i in range(len(want)) if want[i] != px[i]]
                if not wrong:
                    return
                if best is None or len(wrong) < len(best):
                    best = wrong
        x, y = best[0] % 720, best[0] // 720
        self.fail('%s: %d pixels wrong, the first at (%d, %d), cell (%d, %d)'
                  % (what, len(best), x, y, x // 9 + 1, y // 16 + 1))

    def lose_a_round(self):
        """From the title: the standard game, cells uncovered until one is a mine."""
        self.keys('x')
        self.wait_for(lambda: 'Standaard' in ''.join(self.text(r) for r in range(1, 26)), 'the menu')
        self.keys(Keys.ENTER)
        self.wait_for(lambda: 'Niveau' in self.text(25), 'the round')
        # Row by row, there and back, Enter on every cell of the 16 x 8 field.
        for row in range(8):
            for step in range(16):
                self.keys(Keys.ENTER)
                cells = self.wait_for(lambda: self.js('return gorvel.keysWaiting() === 0 && '
                                                      'gorvel.screen().cells'), 'the game')
                if 1 in cells[0:24 * 160:2]:
                    return
                if step < 15:
                    self.keys(Keys.ARROW_RIGHT if row % 2 == 0 else Keys.ARROW_LEFT)
            self.keys(Keys.ARROW_DOWN)
        self.fail('no mine found')

    # ---- the screen -------------------------------------------------------------------------

    def test_the_games_screens_show_as_the_font_draws_them(self):
        self.assert_as_drawn('the title')
        self.lose_a_round()
        time.sleep(0.3)
        self.assert_as_drawn('a lost round')

    def test_the_menu_shows_as_the_font_draws_it(self):
        self.keys('x')
        self.wait_for(lambda: 'Standaard' in ''.join(self.text(r) for r in range(1, 26)), 'the menu')
        self.assert_as_drawn('the menu')

    def test_without_a_worker_for_the_canvas_the_page_draws_it_the_same(self):
        # A browser that cannot hand a canvas to a worker: the page draws the view itself.
        self.no_worker = self.browser.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
            'source': 'delete HTMLCanvasElement.prototype.transferControlToOffscreen;'})['identifier']
        try:
            self.setUp()
            self.assertTrue(self.js("return !!document.getElementById('view').getContext('2d')"),
                            'the page draws the view itself')
            self.assert_as_drawn('the title')
            self.keys('x')
            self.wait_for(lambda: 'Standaard' in ''.join(self.text(r) for r in range(1, 26)),
                          'the menu')
            self.assert_as_drawn('the menu')
        finally:
            self.browser.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                                         {'identifier': self.no_worker})

        for size in ((1024, 800), (1920, 1050), (600, 500)):
            with self.subTest(window=size):
                self.browser.set_window_size(*size)
                time.sleep(0.3)
                got = self.js("""
                  const v = document.getElementById('view'), b = v.getBoundingClientRect();
                  const box = document.getElementById('screen').getBoundingClientRect();
                  return [b.left - box.left, b.top - box.top, b.width, b.height, box.width,
                          box.height, v.width, v.height,
                          getComputedStyle(document.getElementById('screen')).backgroundColor,
                          getComputedStyle(document.body).backgroundColor];""")
                x, y, w, h, bw, bh, cw, ch, box_bg, body_bg = got
                # As large as fits, at 4:3, in the middle.
                self.assertAlmostEqual(w / h, 4 / 3, places=2)
                self.assertTrue(abs(w - bw) < 1 or abs(h - bh) < 1)
                self.assertAlmostEqual(x, (bw - w) / 2, delta=1)
                self.assertAlmostEqual(y, (bh - h) / 2, delta=1)
                # Enlarged by whole numbers to at least the size shown, never shrunk more than
                # one step: no line of a glyph is lost.
                self.assertEqual((cw % 720, ch % 400), (0, 0))
                self.assertGreaterEqual(cw, w)
                self.assertGreaterEqual(ch, h)
                self.assertLess(cw - 720, w)
                self.assertIn(body_bg, ('rgb(0, 0, 0)', 'rgba(0, 0, 0, 0)'))
                self.assertIn(box_bg, ('rgb(0, 0, 0)', 'rgba(0, 0, 0, 0)'))
        self.browser.set_window_size(1024, 800)

    # ---- the speaker -------------------------------------------------------------------------

    def audio(self):
        return self.js('return window.audioLog')

    def frequencies(self):
        return [round(v, 2) for name, v in self.audio() if name == 'frequency']

    def test_the_speaker_sounds_through_the_audio_graph(self):
        self.assertEqual(self.audio(), [], 'no sound before the first key')
        self.lose_a_round()
        self.wait_for(lambda: round(1193182 / 1331, 2) in self.frequencies(), 'the bell')
        log = self.audio()
        self.assertEqual(self.js('return window.oscillators.map(o => o.type)'), ['square'])
        # The round's click: the timer's 100 Hz, on and at once off; then the bell at the
        # timer's divisor 1331, on and off again.
        freqs = self.frequencies()
        self.assertEqual(freqs[0], round(1193182 / 11931, 2))
        gains = [v for name, v in log if name == 'gain']
        self.assertGreater(gains.count(0), 2)
        self.assertTrue(any(v > 0 for v in gains))
        self.wait_for(lambda: [v for name, v in self.audio() if name == 'gain'][-1] == 0,
                      'the bell to end', 2)

    def test_the_countdown_rises_through_the_last_ten_seconds(self):
        line = self.play_back('replay=replays/time-out.replay')
        self.assertTrue(line.startswith('replay ran true'), line)
        # The round's sixteen mines: 16 * 100 / (t + 1) + 20 Hz at t = 9 ... 0, as the timer
        # divides its clock.
        want = [round(1193182 / (1193182 // (1600 // (t + 1) + 20)), 2) for t in range(9, -1, -1)]
        freqs = self.frequencies()
        self.assertEqual([f for f in freqs if f in want], want)

    def test_muted_the_speaker_is_silent(self):
        self.keys('x')
        self.browser.find_element(By.ID, 'mute').click()
        self.wait_for(lambda: 'Standaard' in ''.join(self.text(r) for r in range(1, 26)), 'the menu')
        self.js('window.audioLog.length = 0')
        self.keys(Keys.ENTER)
        self.wait_for(lambda: 'Niveau' in self.text(25), 'the round')
        self.assertIn(round(1193182 / 11931, 2), self.frequencies())
        self.assertEqual([v for name, v in self.audio() if name == 'gain' and v > 0], [])

    # ---- the score lists ---------------------------------------------------------------------

    def download_list(self, name):
        for f in glob.glob(os.path.join(self.downloads, '*')):
            os.remove(f)
        Select(self.browser.find_element(By.ID, 'list')).select_by_value(name)
        self.browser.find_element(By.ID, 'download-list').click()
        path = os.path.join(self.downloads, name)
        self.wait_for(lambda: os.path.exists(path), 'the download of ' + name)
        with open(path, 'rb') as f:
            return f.read()

    def load_list(self, path, choice):
        Select(self.browser.find_element(By.ID, 'list')).select_by_value(choice)
        self.browser.find_element(By.ID, 'list-file').send_keys(path)
        self.wait_for(lambda: 'loaded' in self.browser.find_element(By.ID, 'note').text,
                      'the list to load')

    def test_a_list_survives_a_reload_and_round_trips_byte_for_byte(self):
        self.js('localStorage.clear()')
        self.browser.find_element(By.ID, 'download-list').click()
        self.assertIn('no list yet', self.browser.find_element(By.ID, 'note').text)
        for name in ('Gorvel.sc1', 'Gorvel.sc2'):
            fixture = os.path.join(REPLAYS, [f for f in os.listdir(REPLAYS) if f.endswith(name)][0])
            with open(fixture, 'rb') as f:
                want = f.read()
            with self.subTest(list=name):
                # Loaded under its own name, whichever list is chosen.
                self.load_list(fixture, 'Gorvel.sc2' if name == 'Gorvel.sc1' else 'Gorvel.sc1')
                self.browser.refresh()
                self.wait_for(lambda: self.js('return gorvel.screen() !== null'), 'the page')
                self.assertEqual(self.download_list(name), want)
        # Every byte value survives the storage, a list of any other name goes where it is put.
        every = os.path.join(self.downloads, 'every-byte')
        with open(every, 'wb') as f:
            f.write(bytes(range(256)) * 3)
        self.load_list(every, 'Gorvel.sc2')
        self.browser.refresh()
        self.wait_for(lambda: self.js('return gorvel.screen() !== null'), 'the page')
        self.assertEqual(self.download_list('Gorvel.sc2'), bytes(range(256)) * 3)
        self.js('localStorage.clear()')

    def test_a_score_the_game_writes_is_stored_or_its_failure_shown(self):
        key = 'gorvel:Gorvel.sc1'
        cases = [
            ('stored', None),
            # A full storage, or one the browser forbids.
            ('refused', 'Storage.prototype.setItem = function () {'
                        '  throw new DOMException("full", "QuotaExceededError"); };'),
            # A list put there after the game read it (another tab's, say): kept, not overwritten.
            ('changed meanwhile', None),
        ]
        for case, script in cases:
            with self.subTest(case=case):
                # No list yet, from the game's start on.
                self.js('localStorage.clear()')
                self.setUp()
                if script:
                    self.js(script)
                self.lose_a_round()
                for _ in range(20):
                    if 'naam' in self.text(25) + self.text(24):
                        break
                    self.keys('n')
                    time.sleep(0.3)
                if case == 'changed meanwhile':
                    self.js('localStorage.setItem(arguments[0], "other")', key)
                self.keys('Ab', Keys.ENTER)
                stored = 'return localStorage.getItem(arguments[0])'
                if case == 'stored':
                    self.wait_for(lambda: 'Nog een keer' in self.text(23), 'the list')
                    self.assertIn('Ab', ''.join(self.text(r) for r in range(1, 21)))
                    # The list the game wrote is the one "download list" gives.
                    want = self.js(stored, key)
                    self.assertIsNotNone(want)
                    self.assertEqual(self.download_list('Gorvel.sc1'),
                                     bytes(ord(c) for c in want))
                else:
                    self.wait_for(lambda: 'Kan lijst niet wegschrijven' in
                                  ''.join(self.text(r) for r in range(1, 26)), 'the failure shown')
                    self.assertEqual(self.js(stored, key),
                                     'other' if case == 'changed meanwhile' else None)
        self.js('localStorage.clear()')

    # ---- recordings --------------------------------------------------------------------------

    def play_back(self, query):
        self.browser.get(self.url + '?test&speed=0&' + query)
        return self.wait_for(lambda: self.js('return gorvel.outcome || null'), 'the playback', 60)

    def test_the_recordings_of_other_machines_run_true(self):
        for name in sorted(f[:-7] for f in os.listdir(REPLAYS) if f.endswith('.replay')):
            with self.subTest(recording=name):
                line = self.play_back('replay=replays/%s.replay' % name)
                self.assertTrue(line.startswith('replay ran true'), line)
                with open(os.path.join(REPLAYS, name + '.screen'), encoding='utf-8') as f:
                    want = [r.rstrip() for r in f.read().split('\n')[:25]]
                self.assertEqual([self.text(r).rstrip() for r in range(1, 26)], want)

    def test_a_recording_from_elsewhere_is_refused(self):
        self.browser.get(self.url + '?test&replay=http://example.com/x.replay')
        self.wait_for(lambda: self.js('return gorvel.status') == 2, 'the refusal')
        self.assertIn('only from this site', self.browser.find_element(By.ID, 'ended-text').text)

    def test_a_game_in_the_page_is_recorded_and_runs_true(self):
        self.lose_a_round()
        # Through the end of the round (a name, should the list take it) to "no more".
        for _ in range(20):
            if self.js('return gorvel.status') is not None:
                break
            self.keys(Keys.ENTER if 'naam' in self.text(25) + self.text(24) else 'n')
            time.sleep(0.3)
        self.assertEqual(self.js('return gorvel.status'), 0)
        self.browser.find_element(By.ID, 'recordings').click()
        links = self.wait_for(lambda: self.browser.find_elements(By.CSS_SELECTOR, '#shelf-list a'),
                              'the shelf of recordings')
        name = links[0].text
        for f in glob.glob(os.path.join(self.downloads, '*')):
            os.remove(f)
        links[0].click()
        path = os.path.join(self.downloads, name)
        self.wait_for(lambda: os.path.exists(path), 'the recording\'s download')
        with open(path, 'rb') as f:
            text = f.read()
        self.assertTrue(text.startswith(b'gorvel replay 1\n'))
        # It stays across a reload, and plays back true in the page and on the desktop.
        self.browser.refresh()
        self.wait_for(lambda: self.js('return gorvel.screen() !== null'), 'the page')
        self.browser.find_element(By.ID, 'recordings').click()
        self.wait_for(lambda: name in [a.text for a in self.browser.find_elements(
            By.CSS_SELECTOR, '#shelf-list a')], 'the recording on the shelf after a reload')
        self.js('sessionStorage.setItem("gorvel:replay", arguments[0]); '
                'sessionStorage.setItem("gorvel:speed", "0"); location.reload()', text.decode())
        line = self.wait_for(lambda: self.js('return window.gorvel && gorvel.outcome || null'),
                             'the playback', 60)
        self.assertTrue(line.startswith('replay ran true'), line)
        if GORVEL:
            import subprocess
            run = subprocess.run([GORVEL, '--replay', path, '--check'], capture_output=True,
                                 text=True, timeout=60)
            self.assertTrue(run.stdout.startswith('replay ran true'), run.stdout + run.stderr)

    # ---- keys -------------------------------------------------------------------------------

    def test_key_events_give_the_pcs_codes(self):
        table = [
            ([Keys.ARROW_UP], [0, 72]), ([Keys.ARROW_DOWN], [0, 80]),
            ([Keys.ARROW_LEFT], [0, 75]), ([Keys.ARROW_RIGHT], [0, 77]),
            ([Keys.HOME], [0, 71]), ([Keys.END], [0, 79]), ([Keys.PAGE_UP], [0, 73]),
            ([Keys.PAGE_DOWN], [0, 81]), ([Keys.INSERT], [0, 82]), ([Keys.DELETE], [0, 83]),
            ([Keys.F1], [0, 59]), ([Keys.F10], [0, 68]), ([Keys.F12], [0, 134]),
            ([Keys.TAB], [9]), ([Keys.SHIFT, Keys.TAB], [0, 15]),
            ([Keys.ENTER], [13]), ([Keys.BACKSPACE], [8]), ([' '], [32]),
            (['a'], [97]), ([Keys.SHIFT, 'a'], [65]), (['7'], [55]),
            (['\u00e9'], [130]), (['\u00a3'], [156]), (['\u00bd'], [171]),
            ([Keys.ALT, 'x'], [0, 45]), ([Keys.ALT, 'q'], [0, 16]),
            ([Keys.CONTROL, Keys.ARROW_LEFT], [0, 115]), ([Keys.CONTROL, Keys.END], [0, 117]),
            ([Keys.ESCAPE], [27]),
        ]
        for keys, codes in table:
            with self.subTest(keys=keys):
                self.js('gorvel.keyLog.length = 0')
                chain = ActionChains(self.browser)
                for k in keys[:-1]:
                    chain.key_down(k, self.screen_box)
                chain.send_keys_to_element(self.screen_box, keys[-1])
                for k in reversed(keys[:-1]):
                    chain.key_up(k)
                chain.perform()
                self.assertEqual(self.js('return gorvel.keyLog'), [codes])
        # Tab and the arrows stayed the game's: the focus is where it was until the game, which
        # runs apart from the page, has told the page that Esc ended it.
        self.wait_for(lambda: self.js('return gorvel.status') is not None, 'the end')
        self.assertEqual(self.js('return document.activeElement.id'), 'again')

    def test_the_pad_gives_keys_without_a_keyboard(self):
        pad = self.browser.find_element(By.ID, 'pad')
        self.assertFalse(pad.is_displayed(), 'no pad where the pointer is a mouse')
        self.browser.find_element(By.ID, 'pad-button').click()
        self.assertTrue(pad.is_displayed())
        pad.find_element(By.XPATH, './/button[text()="Enter"]').click()
        self.wait_for(lambda: 'Standaard' in ''.join(self.text(r) for r in range(1, 26)), 'the menu')
        pad.find_element(By.XPATH, './/button[text()="Enter"]').click()
        self.wait_for(lambda: 'Niveau' in self.text(25), 'the round')
        self.browser.find_element(By.ID, 'letters').click()
        self.assertEqual(self.js('return document.activeElement.id'), 'typed')
        pad.find_element(By.XPATH, './/button[text()="Esc"]').click()
        self.wait_for(lambda: self.js('return gorvel.status') == 1, 'Esc from the pad')

    def test_tab_stays_with_the_game(self):
        self.keys(Keys.TAB, Keys.TAB)
        self.assertEqual(self.js('return document.activeElement.id'), 'screen')

    def test_esc_ends_the_game_and_offers_another(self):
        self.keys('x')
        self.wait_for(lambda: 'Standaard' in ''.join(self.text(r) for r in range(1, 26)), 'the menu')
        self.keys(Keys.ENTER)
        self.wait_for(lambda: 'Niveau' in self.text(25), 'the round')
        self.keys(Keys.ESCAPE)
        self.wait_for(lambda: self.js('return gorvel.status') is not None, 'the end')
        self.assertEqual(self.js('return gorvel.status'), 1)
        again = self.browser.find_element(By.ID, 'again')
        self.assertTrue(again.is_displayed())
        # The round's last screen stays, as drawn.
        self.assertIn('Niveau', self.text(25))
        self.assert_as_drawn('the last screen')
        again.click()
        self.wait_for(lambda: self.js('return gorvel.status === null && gorvel.screen() !== null'),
                      'a new game')


def main():
    global SITE
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    global GORVEL
    SITE = os.path.abspath(sys.argv[1])
    rest = sys.argv[2:]
    if rest and os.path.isfile(rest[0]):
        GORVEL = os.path.abspath(rest.pop(0))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
