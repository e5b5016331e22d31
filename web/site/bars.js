// Bars: the group choice "Subgroup:", the bars "Azimuth:" and "Frame:" (or "Slope:") with their
// values, and playback round the second bar at its speed. The ranges, the captions, whether the
// group can be chosen, the positions, playing and its speed are the core's view state: this
// module hands the person's moves to it and sets the controls to what it then shows.
// Touches: its controls only, and the view state's group, bars and playback.

export function set_text(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function set_value(element, value) {
  if (element.value !== value) element.value = value;
}

export class Bars {
  constructor(els, fsu) {
    this.els = els; // {group, lev1, lev2, lev1_label, lev2_label, lev1_value, lev2_value, play}
    this.fsu = fsu;
    this.timer = 0;
    this.speed = 0;
    const options = fsu.groups().options;
    els.group.replaceChildren(...options.map((o) => new Option(o.caption, String(o.group))));
    els.group.addEventListener('change', () => fsu.setGroup(Number(els.group.value)));
    els.lev1.addEventListener('input', () => fsu.setLev1(Number(els.lev1.value)));
    els.lev2.addEventListener('input', () => fsu.setLev2(Number(els.lev2.value)));
    els.play.addEventListener('click', () => fsu.togglePlay());
    fsu.onChange(({ parts, state }) => {
      if (parts.archive || parts.item || parts.image || parts.view) this.show(state);
    });
  }

  show(state) {
    const { els } = this;
    const { bars, group, view } = state;
    set_value(els.group, String(group.value));
    els.group.disabled = !group.enabled;
    // Texts and ranges set only when they change: a bar step then touches one value.
    for (const [bar, output, value, max] of [[els.lev1, els.lev1_value, bars.lev1, bars.lev1Max], [els.lev2, els.lev2_value, bars.lev2, bars.lev2Max]]) {
      set_value(bar, String(value)); // first, so that a lower max does not move it
      if (bar.max !== String(Math.max(max, 0))) bar.max = String(Math.max(max, 0));
      set_value(bar, String(value));
      set_text(output, String(value));
    }
    set_text(els.lev1_label, bars.lev1Caption);
    set_text(els.lev2_label, bars.lev2Caption);
    this.playing(view.playing, view.speed);
  }

  // The timer runs while the state plays, at its speed; each tick is the core's step.
  playing(on, speed) {
    if (on && this.timer && speed === this.speed) return;
    clearInterval(this.timer);
    this.timer = 0;
    this.speed = speed;
    if (on) this.timer = setInterval(() => this.fsu.step(), 1000 / speed);
    this.els.play.setAttribute('aria-pressed', String(on));
  }
}
