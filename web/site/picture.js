// Picture: the canvas "image NAME" that shows one image as the core draws it (RGBA at the
// display settings), enlarged by the view scale with crisp pixels, centred or at the top-left,
// over a checkerboard where the core leaves the checker index transparent; and the pixel
// inspector, which asks the core for the report of the pixel under the pointer or the tap.
// Touches: its canvas, its frame and the inspector's text.

export class Picture {
  constructor(canvas, frame, inspector, report) {
    this.canvas = canvas;
    this.frame = frame;
    this.inspector = inspector;
    this.report = report; // (x, y) in image pixels -> text, or '' outside
    this.context = canvas.getContext('2d');
    this.width = 0;
    this.height = 0;
    this.scale = 1;
    const probe = (e) => this.probe(e);
    canvas.addEventListener('pointermove', probe);
    canvas.addEventListener('pointerdown', probe);
    canvas.addEventListener('pointerleave', (e) => {
      if (e.pointerType === 'mouse') this.inspector.textContent = '';
    });
  }

  // `drawn`: {width, height, rgba} from the core; `name`: the image's name.
  show(drawn, name) {
    // A canvas given its size afresh drops its buffer: only when the size changes.
    if (drawn.width !== this.width || drawn.height !== this.height) {
      this.width = drawn.width;
      this.height = drawn.height;
      this.canvas.width = Math.max(drawn.width, 1);
      this.canvas.height = Math.max(drawn.height, 1);
      this.size();
    }
    if (drawn.width > 0 && drawn.height > 0) {
      const rgba = new Uint8ClampedArray(drawn.rgba.buffer, drawn.rgba.byteOffset, drawn.rgba.byteLength);
      this.context.putImageData(new ImageData(rgba, drawn.width, drawn.height), 0, 0);
    }
    const label = `image ${name}`;
    if (this.canvas.getAttribute('aria-label') !== label) this.canvas.setAttribute('aria-label', label);
  }

  clear() {
    this.width = 0;
    this.height = 0;
    this.canvas.width = 1;
    this.canvas.height = 1;
    this.context.clearRect(0, 0, 1, 1);
    this.canvas.setAttribute('aria-label', 'image');
    this.inspector.textContent = '';
    this.size();
  }

  set_view(scale, centre, checkerboard) {
    this.scale = scale;
    this.frame.classList.toggle('centre', centre);
    this.frame.classList.toggle('checker', checkerboard);
    this.size();
  }

  size() {
    this.canvas.style.width = `${this.canvas.width * this.scale}px`;
    this.canvas.style.height = `${this.canvas.height * this.scale}px`;
  }

  probe(e) {
    if (!this.width) return;
    const box = this.canvas.getBoundingClientRect();
    const x = Math.floor(((e.clientX - box.left) / box.width) * this.width);
    const y = Math.floor(((e.clientY - box.top) / box.height) * this.height);
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return;
    this.inspector.textContent = this.report(x, y);
  }
}
