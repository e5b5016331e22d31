// Fit and zoom: "Fit" shows a new image at the largest whole view scale that fits the frame;
// Ctrl+wheel and a pinch step the scale about the pointer in whole steps; dragging with the
// mouse pans a picture larger than the frame. The pixels stay crisp (the canvas is enlarged
// with image-rendering: pixelated).
// Touches: the picture's frame (its scroll position) and the view scale through `set_scale`.

// The largest whole scale in [low, high] at which a width x height picture fits in the frame.
export function fit_scale(width, height, room_width, room_height, low, high) {
  let scale = low;
  while (scale < high && width * (scale + 1) <= room_width && height * (scale + 1) <= room_height) scale++;
  return scale;
}

export class Zoom {
  // `scale()`: the scale shown; `set_scale(s)`: take scale s (leaving Fit).
  constructor(frame, low, high, scale, set_scale) {
    this.frame = frame;
    this.low = low;
    this.high = high;
    this.scale = scale;
    this.set_scale = set_scale;
    this.touches = new Map();
    this.pinch = null;
    this.drag = null;
    frame.addEventListener('wheel', (e) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      this.step(e.deltaY < 0 ? 1 : -1, e.clientX, e.clientY);
    }, { passive: false });
    frame.addEventListener('pointerdown', (e) => this.down(e));
    frame.addEventListener('pointermove', (e) => this.move(e));
    for (const type of ['pointerup', 'pointercancel']) frame.addEventListener(type, (e) => this.up(e));
  }

  // To scale()+by about the point (x, y) of the viewport, which stays over the same pixel.
  step(by, x, y) {
    const old = this.scale();
    const next = Math.min(Math.max(old + by, this.low), this.high);
    if (next === old) return;
    const box = this.frame.getBoundingClientRect();
    const px = this.frame.scrollLeft + (x - box.left);
    const py = this.frame.scrollTop + (y - box.top);
    this.set_scale(next);
    this.frame.scrollLeft = (px * next) / old - (x - box.left);
    this.frame.scrollTop = (py * next) / old - (y - box.top);
  }

  down(e) {
    if (e.pointerType === 'touch') {
      this.touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
      if (this.touches.size === 2) {
        const [a, b] = [...this.touches.values()];
        this.pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y), scale: this.scale() };
      }
      return;
    }
    const larger = this.frame.scrollWidth > this.frame.clientWidth || this.frame.scrollHeight > this.frame.clientHeight;
    if (e.pointerType !== 'mouse' || e.button !== 0 || !larger) return;
    this.drag = { x: e.clientX, y: e.clientY, left: this.frame.scrollLeft, top: this.frame.scrollTop };
    this.frame.setPointerCapture(e.pointerId);
    this.frame.classList.add('panning');
  }

  move(e) {
    if (this.drag) {
      this.frame.scrollLeft = this.drag.left - (e.clientX - this.drag.x);
      this.frame.scrollTop = this.drag.top - (e.clientY - this.drag.y);
      return;
    }
    if (!this.touches.has(e.pointerId)) return;
    this.touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (!this.pinch || this.touches.size !== 2) return;
    const [a, b] = [...this.touches.values()];
    const wanted = Math.round(this.pinch.scale * (Math.hypot(a.x - b.x, a.y - b.y) / Math.max(this.pinch.distance, 1)));
    const by = Math.min(Math.max(wanted, this.low), this.high) - this.scale();
    if (by !== 0) this.step(by, (a.x + b.x) / 2, (a.y + b.y) / 2);
  }

  up(e) {
    this.touches.delete(e.pointerId);
    if (this.touches.size < 2) this.pinch = null;
    if (this.drag) {
      this.drag = null;
      this.frame.classList.remove('panning');
    }
  }
}
