// Bars: the group choice "Subgroup:", the bars "Azimuth:" and "Frame:" (or "Slope:") with their
// values, and playback round the second bar at its speed. The ranges, the captions, whether the
// group can be chosen, the positions, playing and its speed are the core's view state: this
// module hands the person's moves to it and sets the controls to what it then shows.
// Touches: its controls only, and the view state's group, bars and playback.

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
    // Written only where they changed (the values last written are kept): a bar step then
    // touches one value.
    const last = this.last ?? {};
    if (group.value !== last.group) els.group.value = String(group.value);
    if (group.enabled !== last.enabled) els.group.disabled = !group.enabled;
    this.set_bar(els.lev1, els.lev1_value, bars.lev1, Math.max(bars.lev1Max, 0), last.lev1, last.lev1Max);
    this.set_bar(els.lev2, els.lev2_value, bars.lev2, Math.max(bars.lev2Max, 0), last.lev2, last.lev2Max);
    if (bars.lev1Caption !== last.lev1Caption) els.lev1_label.textContent = bars.lev1Caption;
    if (bars.lev2Caption !== last.lev2Caption) els.lev2_label.textContent = bars.lev2Caption;
    this.last = {
      group: group.value, enabled: group.enabled, lev1: bars.lev1, lev2: bars.lev2,
      lev1Max: Math.max(bars.lev1Max, 0), lev2Max: Math.max(bars.lev2Max, 0),
      lev1Caption: bars.lev1Caption, lev2Caption: bars.lev2Caption,
    };
    this.playing(view.playing, view.speed);
  }

  set_bar(bar, output, value, max, last_value, last_max) {
    if (max !== last_max) {
      bar.value = String(value); // first, so that a lower max does not move it
      bar.max = String(max);
    }
    if (value === last_value && max === last_max) return;
    // The bar the person moved is there already: a write would lay the page out again.
    const text = String(value);
    if (bar.value !== text) bar.value = text;
    output.textContent = text;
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
