// The screen's canvases: `source`, the VGA's own pixels, and `view`, the canvas the page shows,
// the source enlarged by whole numbers without smoothing (the browser then shows it smoothly at
// its size). Run in a worker that owns the view, so that putting the pixels on the canvas and
// handing each frame to the browser stay off the page's thread, where the game runs; or in the
// page itself, where a canvas cannot be handed to a worker.
'use strict';

function gorvelView(view, makeCanvas) {
  const kMostChanged = 256;
  const source = makeCanvas(720, 400);
  const sourceCtx = source.getContext('2d');
  let kx = 1, ky = 1;
  let whole = true;     // the view is new: all of the source goes on it
  let changed = [];     // the source's rectangles not yet on the view
  let framePending = false;
  // A worker without animation frames draws at once.
  const nextFrame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame
                                                                  : function (f) { f(); };

  function draw() {
    framePending = false;
    const ctx = view.getContext('2d');
    ctx.imageSmoothingEnabled = false;
    const rects = whole ? [[0, 0, source.width, source.height]] : changed;
    whole = false;
    changed = [];
    for (const [x, y, w, h] of rects)
      ctx.drawImage(source, x, y, w, h, x * kx, y * ky, w * kx, h * ky);
  }

  return {
    // The source's size `w` x `h`, the view's enlargement `kx` x `ky`, and the pixels of the
    // rectangles that changed, [x, y, w, h, RGBA bytes] each.
    update: function (m) {
      if (source.width !== m.w || source.height !== m.h) {
        source.width = m.w;
        source.height = m.h;
        whole = true;
      }
      if (view.width !== m.w * m.kx || view.height !== m.h * m.ky) {
        view.width = m.w * m.kx;
        view.height = m.h * m.ky;
        whole = true;
      }
      kx = m.kx;
      ky = m.ky;
      for (const [x, y, w, h, px] of m.rects) {
        sourceCtx.putImageData(new ImageData(new Uint8ClampedArray(px), w, h), x, y);
        if (!whole) changed.push([x, y, w, h]);
      }
      // A hidden page has no frames: its changes are kept as one of all of it, not piled up.
      if (changed.length > kMostChanged) {
        whole = true;
        changed = [];
      }
      if ((whole || changed.length) && !framePending) {
        framePending = true;
        nextFrame(draw);
      }
    },
    // The source's pixels and the view's, once drawn, as the tests read them back.
    read: function () {
      if (framePending) draw();
      return [sourceCtx.getImageData(0, 0, source.width, source.height),
              view.getContext('2d').getImageData(0, 0, view.width, view.height)];
    },
  };
}

if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  let screen = null;
  self.onmessage = function (e) {
    const m = e.data;
    if (m.view) {
      screen = gorvelView(m.view, function (w, h) { return new OffscreenCanvas(w, h); });
    } else if (m.read) {
      const [d, v] = screen.read();
      self.postMessage({read: m.read, w: d.width, h: d.height, px: d.data.buffer, vw: v.width,
                        vh: v.height, vpx: v.data.buffer}, [d.data.buffer, v.data.buffer]);
    } else {
      screen.update(m);
    }
  };
}
