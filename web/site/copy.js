// "Copy image": the shown image's PNG, the very bytes the PNG export writes, put on the
// clipboard as image/png through the Clipboard API, or a plain message why the browser refused.
// Touches: its button, the clipboard and the view state's status text.

export const no_clipboard = 'This browser does not let the page put an image on the clipboard. Use Export images with the PNG format instead.';

export function setup_copy(ctx) {
  const { $ } = ctx;
  $('copy-image').addEventListener('click', async () => {
    const { image, display } = ctx.state();
    if (!display.palette) return ctx.say(ctx.need_common);
    if (image.index < 0) return;
    if (!navigator.clipboard?.write || typeof ClipboardItem !== 'function') return ctx.say(no_clipboard);
    let bytes;
    try {
      bytes = ctx.fsu.imagePng(image.index);
    } catch (e) {
      return ctx.say(e.message);
    }
    try {
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': new Blob([bytes], { type: 'image/png' }) })]);
    } catch (e) {
      return ctx.say(`The browser did not allow the image on the clipboard (${e.name}). Use Export images with the PNG format instead.`);
    }
    ctx.say('');
    // About the image and the display it was drawn with, as the core's " Image copied".
    ctx.fsu.setMessage(' Image copied.', ['image', 'display']);
  });
}
