// Picture: the canvas "image NAME" that shows the view state's image as the core draws it (RGBA
// at the display settings), enlarged by the view scale with crisp pixels, centred or at the
// top-left, over a checkerboard where the core leaves the checker index transparent; and the pixel
// inspector, which asks the core for the report of the pixel under the pointer or the tap, or
// under a cursor the arrow keys move on the focused frame, and hands it to the view state as its
// pixel line. The inspector shows that line: the state takes it away when the image, the display
// or the view changes, and the picture reports again at the same pixel once it is drawn anew.
// One finger pans a picture larger than its frame (the browser's own scrolling), a tap inspects.
// Touches: its canvas, its frame, the cursor inside it and the inspector's text.

export class Picture {
  // `on_drawn()` after each picture drawn; `say(text)` for the core's refusal to draw.
  constructor(canvas, frame, inspector, fsu, { on_drawn, say }) {
    this.canvas = canvas;
    this.frame = frame;
    this.inspector = inspector;
    this.fsu = fsu;
    this.on_drawn = on_drawn;
    this.say = say;
    this.image = -1; // the image drawn
    this.line = ''; // the pixel line shown
    this.context = canvas.getContext('2d');
    this.width = 0;
    this.height = 0;
    this.scale = 1;
    this.at = null; // the pixel reported, {x, y}, or null
    this.cursor = frame.querySelector('#pixel-cursor');
    const probe = (e) => this.probe(e);
    canvas.addEventListener('pointermove', probe);
    canvas.addEventListener('pointerdown', probe);
    canvas.addEventListener('pointerleave', (e) => {
      if (e.pointerType === 'mouse' && this.cursor.hidden) this.report_at(null);
    });
    frame.addEventListener('keydown', (e) => this.key(e));
    fsu.onChange(({ parts, state }) => this.changed(parts, state));
  }

  changed(parts, state) {
    if (parts.view) this.set_view(state.view.scale, state.view.centre, state.view.checkerboard);
    if (parts.archive || parts.item || parts.image || parts.display || parts.view) this.draw(state);
    if (parts.status && state.status.pixelLine !== this.line) {
      this.line = state.status.pixelLine;
      this.inspector.textContent = this.line;
    }
  }

  // Without an archive the picture is empty; without COMMON.FS there are no colours to draw with
  // (the message above says what is needed); an item without images leaves the last picture.
  draw(state) {
    if (!state.archive.open) return this.clear();
    if (state.image.index < 0 || !state.display.palette) {
      this.image = -1;
      return;
    }
    try {
      this.show(this.fsu.drawView(state.image.index), state.image.index, state.image.name);
    } catch (e) {
      this.say(e.message);
      return;
    }
    this.on_drawn();
  }

  // Reports pixel `at` ({x, y}, or null for none).
  report_at(at) {
    this.at = at && at.x >= 0 && at.y >= 0 && at.x < this.width && at.y < this.height ? at : null;
    const text = this.at && this.image >= 0 ? this.fsu.pixelReport(this.image, this.at.x, this.at.y)?.text ?? '' : '';
    this.fsu.setPixelLine(text);
    this.place_cursor();
  }

  place_cursor() {
    if (!this.at || this.cursor.hidden) return;
    const size = Math.max(this.scale, 1);
    Object.assign(this.cursor.style, {
      left: `${this.canvas.offsetLeft + this.at.x * this.scale - 1}px`,
      top: `${this.canvas.offsetTop + this.at.y * this.scale - 1}px`,
      width: `${size + 2}px`,
      height: `${size + 2}px`,
    });
  }

  // The arrow keys move the pixel cursor (Shift: 10 pixels); Escape hides it.
  key(e) {
    if (e.key === 'Escape' && !this.cursor.hidden) {
      this.cursor.hidden = true;
      this.report_at(null);
      return;
    }
    const step = e.shiftKey ? 10 : 1;
    const move = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[e.key];
    if (!move || e.ctrlKey || e.altKey || e.metaKey || !this.width) return;
    e.preventDefault();
    const from = this.at ?? { x: 0, y: 0 };
    const first = this.cursor.hidden;
    this.cursor.hidden = false;
    const x = first ? from.x : Math.min(Math.max(from.x + move[0], 0), this.width - 1);
    const y = first ? from.y : Math.min(Math.max(from.y + move[1], 0), this.height - 1);
    this.report_at({ x, y });
    this.cursor.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  // `drawn`: {width, height, rgba} from the core of image `image` named `name`.
  show(drawn, image, name) {
    this.image = image;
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
    // The report of the new picture at the same pixel, never the last picture's.
    if (this.at) this.report_at(this.at);
  }

  clear() {
    this.width = 0;
    this.height = 0;
    this.canvas.width = 1;
    this.canvas.height = 1;
    this.context.clearRect(0, 0, 1, 1);
    this.canvas.setAttribute('aria-label', 'image');
    this.image = -1;
    this.at = null;
    this.cursor.hidden = true;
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
    this.place_cursor();
  }

  probe(e) {
    if (!this.width) return;
    const box = this.canvas.getBoundingClientRect();
    const x = Math.floor(((e.clientX - box.left) / box.width) * this.width);
    const y = Math.floor(((e.clientY - box.top) / box.height) * this.height);
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return;
    this.report_at({ x, y });
  }
}
