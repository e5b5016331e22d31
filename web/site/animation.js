// "Export animation": the shown azimuth's frames (or slopes), or with "Unit stands" the
// standing images, as one looping GIF or APNG at the playback speed, the file the core's
// animation export writes (what fsutool anim writes with the same settings).
// Touches: its controls, the core (through the page's context) and the downloads; the shown
// azimuth, the group, the speed and the status text are the view state's.
import { deliver_file } from './deliver.js';

export function setup_animation(ctx) {
  const { $ } = ctx;
  const format = $('anim-format');
  format.value = ctx.settings.animFormat;
  format.addEventListener('change', () => {
    ctx.settings.animFormat = format.value;
    ctx.save();
  });
  $('export-animation').addEventListener('click', async () => {
    const { image, display, view, group, bars } = ctx.state();
    if (!display.palette) return ctx.say(ctx.need_common);
    if (image.index < 0) return;
    let file;
    try {
      file = ctx.fsu.exportAnimation(undefined, {
        format: format.value,
        speed: view.speed,
        standing: group.standing,
        azimuth: bars.lev1,
      });
    } catch (e) {
      return ctx.say(e.message);
    }
    const type = format.value === 'apng' ? 'image/apng' : 'image/gif';
    if (await deliver_file(file, type, $('downloads'), $('to-folder').checked)) {
      ctx.fsu.exportDone('item');
    }
  });
}
