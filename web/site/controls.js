// The display and view controls: "Gamma", "Zoom", "View scale" (a scale, or Fit: the largest
// whole scale at which the picture fits its frame), "Centre", "Checkerboard" and "Speed". Each
// hands its value to the core's view state, which holds it to its range; the controls then show
// what the state holds. Fit is the page's own way of choosing the scale, kept with its settings.
// Touches: those controls, the picture's frame (measured for Fit) and the page's kept `fit`.
import { fit_scale } from './zoom.js';

export class Controls {
  constructor(ctx, picture) {
    const { $, fsu, defaults, settings } = ctx;
    this.ctx = ctx;
    this.picture = picture;
    $('gamma').max = String(defaults.gammaPositionMax);
    for (let s = defaults.minScale; s <= defaults.maxScale; s++) $('scale').add(new Option(`${s}x`, String(s)));
    $('scale').add(new Option('Fit', 'fit'));
    for (const s of defaults.speeds.filter((n) => n >= defaults.minSpeed && n <= defaults.maxSpeed)) $('speed').add(new Option(`${s} images per second`, String(s)));
    $('gamma').addEventListener('input', () => fsu.setGammaPosition(Number($('gamma').value)));
    $('zoom').addEventListener('change', () => fsu.setZoom($('zoom').checked));
    $('scale').addEventListener('change', () => {
      settings.fit = $('scale').value === 'fit';
      ctx.save();
      if (settings.fit) this.fit();
      else fsu.setScale(Number($('scale').value));
    });
    $('centre').addEventListener('change', () => fsu.setCentre($('centre').checked));
    $('checker').addEventListener('change', () => fsu.setCheckerboard($('checker').checked));
    $('speed').addEventListener('change', () => fsu.setSpeed(Number($('speed').value)));
    fsu.onChange(({ parts, state }) => {
      if (parts.display || parts.view) this.show(state);
    });
    this.show(ctx.state());
  }

  show({ display, view }) {
    const { $, settings } = this.ctx;
    $('gamma').value = String(display.gammaPosition);
    if ($('gamma-label').textContent !== display.gammaLabel) $('gamma-label').textContent = display.gammaLabel;
    $('zoom').checked = display.zoom;
    $('scale').value = settings.fit ? 'fit' : String(view.scale);
    $('centre').checked = view.centre;
    $('checker').checked = view.checkerboard;
    $('speed').value = String(view.speed);
  }

  // A scale chosen by the person (the keys, the wheel, a pinch) leaves Fit.
  set_scale(scale) {
    this.ctx.settings.fit = false;
    this.ctx.save();
    this.ctx.fsu.setScale(scale);
    this.show(this.ctx.state());
  }

  // Fit: on a phone the frame is as tall as its picture, up to its max-height: that height is
  // the room.
  fit() {
    const { $, defaults, fsu } = this.ctx;
    const frame = $('picture-frame');
    const cap = parseFloat(getComputedStyle(frame).maxHeight);
    const room_height = Number.isFinite(cap) ? cap - (frame.offsetHeight - frame.clientHeight) : frame.clientHeight;
    fsu.setScale(fit_scale(this.picture.width, this.picture.height, frame.clientWidth, room_height, defaults.minScale, defaults.maxScale));
  }
}
