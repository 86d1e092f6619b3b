#!/usr/bin/python3
"""The web page measured in Debian's headless chromium, served from a local server: the time from
the page's start to the title's first frame, the main thread's busy time on the title and in an
idle round (the browser's own performance metrics, as a share of one core) and, beside it, the
CPU time of all the browser's processes (from /proc, so work moved off the main thread still
counts), and the size of what is sent, gzip-compressed as a server would send it. Beside them,
the floors the same browser sets: an empty page, and empty pages that wake on a setTimeout 18.2
and 60 times a second (the game's clock ticks and the title's frames), on the page's thread and
in a worker.

    bench/web.py BUILD_WEB [OTHER_BUILD_WEB...]
        GORVEL_WEB_RUNS=n loads for the first frame, GORVEL_WEB_CPU_RUNS=n CPU readings each,
        GORVEL_WEB_SECONDS=s per CPU reading; several builds are measured side by side.
"""

import functools
import gzip
import http.server
import os
import statistics
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SENT = ('index.html', 'page.js', 'game.js', 'view.js', 'keys.js', 'page.css', 'gorvel.js', 'gorvel.wasm',
        'font.bin')


# The floors: a page that only wakes, `hz` times a second (none at 0), on its own thread or in
# a worker (`where=worker`); or a worker that owns a canvas of the size the page's view has here
# (1440 x 800, shown at 4:3 in the window) and puts sixteen cells of new pixels on it at each of
# 60 frames a second, as the title's ring does (`where=canvas`).
FLOOR_PAGE = b"""<!DOCTYPE html><html><body style="margin:0;background:#000"><script>
const q = new URLSearchParams(location.search);
const code = 'const hz = ' + Number(q.get('hz')) + '; let next = performance.now();' +
  'function wake() { next += 1000 / hz; setTimeout(wake, Math.max(0, next - performance.now())); }' +
  'if (hz > 0) wake();';
const canvasCode = 'onmessage = function (e) { const v = e.data, c = v.getContext("2d");' +
  'const px = new ImageData(9, 16); let k = 0;' +
  'function frame() { for (let i = 0; i < 16; ++i, ++k) {' +
  '  px.data.fill(k * 37 & 255); c.putImageData(px, k * 97 % 80 * 18, k * 13 % 25 * 32); }' +
  '  requestAnimationFrame(frame); } frame(); };';
if (q.get('where') === 'worker') {
  new Worker(URL.createObjectURL(new Blob([code])));
} else if (q.get('where') === 'canvas') {
  const v = document.createElement('canvas');
  v.width = 1440;
  v.height = 800;
  v.style.width = '987px';
  v.style.height = '740px';
  document.body.appendChild(v);
  const off = v.transferControlToOffscreen();
  new Worker(URL.createObjectURL(new Blob([canvasCode]))).postMessage(off, [off]);
} else {
  (0, eval)(code);
}
</script></body></html>"""
FLOORS = (('an empty page', 'hz=0'), ('waking 18.2 Hz', 'hz=18.2'), ('waking 60 Hz', 'hz=60'),
          ('a worker waking 60 Hz', 'hz=60&where=worker'),
          ('a worker drawing 16 cells on its canvas 60 Hz', 'where=canvas'))


class Quiet(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith('/floor.html'):
            self.send_response(200)
            self.send_header('Content-Type', 'text/html')
            self.send_header('Content-Length', str(len(FLOOR_PAGE)))
            self.end_headers()
            self.wfile.write(FLOOR_PAGE)
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def summary(values, unit, digits=1):
    fmt = '%.' + str(digits) + 'f'
    return (fmt + ' %s (n=%d, range ' + fmt + '-' + fmt + ')') % (
        statistics.median(values), unit, len(values), min(values), max(values))


def browser_cpu(root):
    """The CPU seconds used so far by the processes below `root` (the driver's browser)."""
    parent, used = {}, {}
    for d in os.listdir('/proc'):
        if not d.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % d) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        parent[int(d)] = int(fields[1])
        used[int(d)] = int(fields[11]) + int(fields[12])
    total = 0
    for pid, ticks in used.items():
        p = parent.get(pid)
        while p and p != root:
            p = parent.get(p)
        if p == root:
            total += ticks
    return total / os.sysconf('SC_CLK_TCK')


def busy_share(browser, seconds):
    """The main thread's busy time and all the browser's CPU time over `seconds`, as shares of
    one core."""
    def task():
        m = browser.execute_cdp_cmd('Performance.getMetrics', {})['metrics']
        return next(x['value'] for x in m if x['name'] == 'TaskDuration')
    root = browser.service.process.pid
    t0, c0, w0 = task(), browser_cpu(root), time.monotonic()
    time.sleep(seconds)
    t1, c1, w1 = task(), browser_cpu(root), time.monotonic()
    return 100 * (t1 - t0) / (w1 - w0), 100 * (c1 - c0) / (w1 - w0)


def start(site):
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, 'http://127.0.0.1:%d/' % server.server_address[1]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sites = [os.path.abspath(a) for a in sys.argv[1:]]
    runs = int(os.environ.get('GORVEL_WEB_RUNS', '10'))
    cpu_runs = int(os.environ.get('GORVEL_WEB_CPU_RUNS', '3'))
    seconds = float(os.environ.get('GORVEL_WEB_SECONDS', '20'))

    for site in sites:
        raw = sum(os.path.getsize(os.path.join(site, f)) for f in SENT if
                  os.path.exists(os.path.join(site, f)))
        packed = 0
        for f in SENT:
            if os.path.exists(os.path.join(site, f)):
                with open(os.path.join(site, f), 'rb') as fh:
                    packed += len(gzip.compress(fh.read(), 9))
        print('web %s: sent %.1f KB, %.1f KB gzip-compressed' % (site, raw / 1024, packed / 1024))

    servers = [start(site) for site in sites]
    opts = webdriver.ChromeOptions()
    opts.binary_location = '/usr/bin/chromium'
    for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1024,800'):
        opts.add_argument(a)
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=opts)
    try:
        browser.execute_cdp_cmd('Performance.enable', {'timeDomain': 'timeTicks'})
        for site, (_, url) in zip(sites, servers):
            firsts = []
            for _ in range(runs):
                # A fresh load each time: nothing from the browser's cache.
                browser.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
                browser.get(url)
                end = time.time() + 10
                while time.time() < end:
                    t = browser.execute_script('return window.gorvel && gorvel.firstFrame')
                    if t:
                        firsts.append(t)
                        break
                    time.sleep(0.02)
            print('web %s: page start to the first frame: %s' % (site, summary(firsts, 'ms')))

        # The sites take turns, so a busy machine weighs on each alike.
        got = {site: {'title': [], 'title all': [], 'idle': [], 'idle all': []} for site in sites}
        floors = {name: ([], []) for name, _ in FLOORS}
        for _ in range(cpu_runs):
            for name, query in FLOORS:
                browser.get(servers[0][1] + 'floor.html?' + query)
                time.sleep(1)
                main_share, everything = busy_share(browser, seconds)
                floors[name][0].append(main_share)
                floors[name][1].append(everything)
            for site, (_, url) in zip(sites, servers):
                browser.get(url)
                time.sleep(1)
                main_share, everything = busy_share(browser, seconds)
                got[site]['title'].append(main_share)
                got[site]['title all'].append(everything)
                box = browser.find_element(By.ID, 'screen')
                box.send_keys('x')
                time.sleep(0.5)
                box.send_keys(Keys.ENTER)
                time.sleep(1)
                main_share, everything = busy_share(browser, seconds)
                got[site]['idle'].append(main_share)
                got[site]['idle all'].append(everything)
        for name, _ in FLOORS:
            print('web floor, %s: main thread busy: %s of a core over %.0f s; all the browser\'s '
                  'processes: %s' % (name, summary(floors[name][0], '%', 2), seconds,
                                     summary(floors[name][1], '%')))
        for site in sites:
            g = got[site]
            print('web %s: the title, main thread busy: %s of a core over %.0f s; all the '
                  'browser\'s processes: %s' % (site, summary(g['title'], '%', 2), seconds,
                                                 summary(g['title all'], '%')))
            print('web %s: an idle round, main thread busy: %s of a core over %.0f s; all the '
                  'browser\'s processes: %s' % (site, summary(g['idle'], '%', 2), seconds,
                                                 summary(g['idle all'], '%')))
    finally:
        browser.quit()
        for server, _ in servers:
            server.shutdown()


if __name__ == '__main__':
    main()
