// The screen's canvases: `source`, the VGA's own pixels, and `view`, the canvas the page shows,
// the source enlarged by whole numbers without smoothing (the browser then shows it smoothly at
// its size). Drawn where the game runs (web/game.js).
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
    // `px`, the VGA's pixels as an ImageData, the view's enlargement `kx` x `ky`, and the
    // rectangles of `px` that changed, [x, y, w, h] each.
    update: function (px, kx_, ky_, rects) {
      if (source.width !== px.width || source.height !== px.height) {
        source.width = px.width;
        source.height = px.height;
        whole = true;
      }
      if (view.width !== px.width * kx_ || view.height !== px.height * ky_) {
        view.width = px.width * kx_;
        view.height = px.height * ky_;
        whole = true;
      }
      kx = kx_;
      ky = ky_;
      for (const [x, y, w, h] of rects) {
        sourceCtx.putImageData(px, 0, 0, x, y, w, h);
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
