// The export settings fsutool has: the background and shadow indices (the picture's too, as the
// window's configuration: the view state's colours), the PNG shadow's alpha (255: opaque in the
// shadow colour), the sheet's padding and colour table, whether every PNG, sheet and animation
// holds only the colours it uses, and whether "Export all items" writes images or sprite sheets.
// The core holds every value to its range; the fields show what it kept, and the page keeps that
// for the next visit.
// Touches: its fields, the core's settings and the page's kept settings.

export function setup_export_settings(ctx) {
  const { $, settings, fsu } = ctx;
  $('padding').max = String(ctx.defaults.paddingMax);
  // A field that is no number is none to the core: the value held stays.
  const number = (input) => {
    const n = Math.trunc(Number(input.value));
    return input.value.trim() !== '' && Number.isFinite(n) ? n : -1;
  };
  const colours = [['background', 'background'], ['shadow', 'shadow']];
  for (const [id, key] of colours) {
    $(id).addEventListener('change', () => {
      const n = number($(id));
      fsu.setColours(key === 'background' ? n : -1, key === 'shadow' ? n : -1);
      $(id).value = String(ctx.state().display[key]);
    });
  }
  fsu.onChange(({ parts, state }) => {
    if (!parts.display) return;
    for (const [id, key] of colours) $(id).value = String(state.display[key]);
  });
  for (const [id, key] of [['shadow-alpha', 'shadowAlpha'], ['padding', 'padding']]) {
    const input = $(id);
    input.value = String(settings[key]);
    input.addEventListener('change', () => {
      fsu.setSettings({ [key]: number(input) });
      settings[key] = fsu.exportSettings()[key];
      input.value = String(settings[key]);
      ctx.save();
    });
  }
  for (const [id, key] of [['sheet-palette', 'palette'], ['palette-used', 'paletteUsed']]) {
    $(id).checked = settings[key];
    $(id).addEventListener('change', () => {
      fsu.setSettings({ [key]: $(id).checked });
      settings[key] = fsu.exportSettings()[key];
      ctx.save();
    });
  }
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
