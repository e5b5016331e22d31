// Bars: the group choice "Subgroup:", the bars "Azimuth:" and "Frame:" (or "Slope:") with their
// values, and playback round the second bar at its speed. The ranges, the label of the second
// bar, whether the group can be chosen and the image a position stands for are the core's;
// this module sets the controls to them and reports the positions.
// Touches: its controls only.

export function set_text(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

export class Bars {
  constructor(els, core, on_change) {
    this.els = els; // {group, lev1, lev2, lev1_label, lev2_label, lev1_value, lev2_value, play}
    this.core = core; // {bars(group), image_index(group, lev1, lev2), next_position(p, last)}
    this.on_change = on_change;
    this.timer = 0;
    this.speed = 10;
    els.group.addEventListener('change', () => this.group_changed());
    for (const bar of [els.lev1, els.lev2]) bar.addEventListener('input', () => this.moved());
    els.play.addEventListener('click', () => this.play(!this.timer));
  }

  get group() {
    return Number(this.els.group.value);
  }

  // After an item is loaded: `groups` from the core ({enabled, select, options}); select -1
  // keeps the group chosen.
  item_loaded(groups) {
    if (this.els.group.options.length !== groups.options.length) {
      this.els.group.replaceChildren(...groups.options.map((o) => new Option(o.caption, String(o.group))));
    }
    if (groups.select >= 0) this.els.group.value = String(groups.select);
    this.els.group.disabled = !groups.enabled;
    this.group_changed();
  }

  set_ranges(group) {
    const bars = this.core.bars(group);
    this.set_bar(this.els.lev1, this.els.lev1_value, bars.lev1.max);
    this.set_bar(this.els.lev2, this.els.lev2_value, bars.lev2.max);
    this.els.lev1_label.textContent = bars.lev1.caption;
    this.els.lev2_label.textContent = bars.lev2.caption;
  }

  group_changed() {
    this.set_ranges(this.group);
    this.moved();
  }

  set_bar(bar, value, max) {
    bar.max = String(Math.max(max, 0));
    bar.value = '0';
    value.textContent = '0';
  }

  // Puts the bars where image `index` stands (the all-images grid's choice).
  show_image(index, position) {
    if (!position) return;
    this.els.group.value = String(position.group);
    this.set_ranges(position.group);
    this.els.lev1.value = String(position.lev1);
    this.els.lev2.value = String(position.lev2);
    this.moved();
  }

  moved() {
    // Texts set only when they change: a bar step then touches one text, not three.
    set_text(this.els.lev1_value, this.els.lev1.value);
    set_text(this.els.lev2_value, this.els.lev2.value);
    this.on_change(this.core.image_index(this.group, Number(this.els.lev1.value), Number(this.els.lev2.value)));
  }

  set_speed(speed) {
    this.speed = speed;
    if (this.timer) this.play(true);
  }

  play(on) {
    clearInterval(this.timer);
    this.timer = 0;
    if (on) {
      this.timer = setInterval(() => {
        const bar = this.els.lev2;
        bar.value = String(this.core.next_position(Number(bar.value), Number(bar.max)));
        this.moved();
      }, 1000 / this.speed);
    }
    this.els.play.setAttribute('aria-pressed', String(Boolean(this.timer)));
  }
}
