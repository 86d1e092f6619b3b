#!/usr/bin/python3
"""The web page measured in Debian's headless chromium, served from a local server: the time from
the page's start to the title's first frame, the main thread's busy time on the title and in an
idle round (the browser's own performance metrics, as a share of one core), and the size of what
is sent, gzip-compressed as a server would send it.

    bench/web.py BUILD_WEB    (GORVEL_WEB_RUNS=n loads, GORVEL_WEB_SECONDS=s per CPU reading)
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

SENT = ('index.html', 'page.js', 'view.js', 'page.css', 'gorvel.js', 'gorvel.wasm', 'font.bin')


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def summary(values, unit, digits=1):
    fmt = '%.' + str(digits) + 'f'
    return (fmt + ' %s (n=%d, range ' + fmt + '-' + fmt + ')') % (
        statistics.median(values), unit, len(values), min(values), max(values))


def busy_share(browser, seconds):
    """The main thread's busy time over `seconds`, as a share of one core."""
    def task():
        m = browser.execute_cdp_cmd('Performance.getMetrics', {})['metrics']
        return next(x['value'] for x in m if x['name'] == 'TaskDuration')
    t0, w0 = task(), time.monotonic()
    time.sleep(seconds)
    t1, w1 = task(), time.monotonic()
    return 100 * (t1 - t0) / (w1 - w0)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    site = os.path.abspath(sys.argv[1])
    runs = int(os.environ.get('GORVEL_WEB_RUNS', '10'))
    seconds = float(os.environ.get('GORVEL_WEB_SECONDS', '60'))

    raw = sum(os.path.getsize(os.path.join(site, f)) for f in SENT)
    packed = 0
    for f in SENT:
        with open(os.path.join(site, f), 'rb') as fh:
            packed += len(gzip.compress(fh.read(), 9))
    print('web: sent %.1f KB, %.1f KB gzip-compressed (%s)' % (raw / 1024, packed / 1024,
                                                              ', '.join(SENT)))

    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'http://127.0.0.1:%d/' % server.server_address[1]
    opts = webdriver.ChromeOptions()
    opts.binary_location = '/usr/bin/chromium'
    for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1024,800'):
        opts.add_argument(a)
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=opts)
    try:
        browser.execute_cdp_cmd('Performance.enable', {'timeDomain': 'timeTicks'})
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
        print('web: page start to the first frame: ' + summary(firsts, 'ms'))

        browser.get(url)
        time.sleep(1)
        print('web: the title, main thread busy: %.2f %% of a core over %.0f s'
              % (busy_share(browser, seconds), seconds))
        box = browser.find_element(By.ID, 'screen')
        box.send_keys('x')
        time.sleep(0.5)
        box.send_keys(Keys.ENTER)
        time.sleep(1)
        print('web: an idle round, main thread busy: %.2f %% of a core over %.0f s'
              % (busy_share(browser, seconds), seconds))
    finally:
        browser.quit()
        server.shutdown()


if __name__ == '__main__':
    main()
