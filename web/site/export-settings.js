// The export settings fsutool has: the background and shadow indices (the picture's too, as the
// window's configuration), the PNG shadow's alpha (255: opaque in the shadow colour), the sheet's
// padding and colour table, whether every PNG, sheet and animation holds only the colours it
// uses, and whether "Export all items" writes images or sprite sheets. The
// core holds every value to its range; the fields only show what it kept.
// Touches: its fields and the page's settings.

const fields = [
  ['background', 'background', 255],
  ['shadow', 'shadow', 255],
  ['shadow-alpha', 'shadowAlpha', 255],
  ['padding', 'padding', null],
];

export function setup_export_settings(ctx) {
  const { $, settings, defaults } = ctx;
  for (const [id, key, high] of fields) {
    const input = $(id);
    input.max = String(high ?? defaults.paddingMax);
    input.value = String(settings[key]);
    input.addEventListener('change', () => {
      const n = Math.trunc(Number(input.value));
      settings[key] = Number.isFinite(n) ? Math.min(Math.max(n, 0), Number(input.max)) : defaults[key];
      input.value = String(settings[key]);
      ctx.save();
      ctx.redraw();
    });
  }
  $('sheet-palette').checked = settings.palette;
  $('sheet-palette').addEventListener('change', () => {
    settings.palette = $('sheet-palette').checked;
    ctx.save();
  });
  $('palette-used').checked = settings.paletteUsed;
  $('palette-used').addEventListener('change', () => {
    settings.paletteUsed = $('palette-used').checked;
    ctx.save();
  });
  $('all-as').value = settings.allAs;
  $('all-as').addEventListener('change', () => {
    settings.allAs = $('all-as').value;
    ctx.save();
  });
}

// The format the whole archive's export hands the core: the image format, or 'sheets'.
export function all_format(ctx) {
  return ctx.settings.allAs === 'sheets' ? 'sheets' : ctx.$('format').value;
}
