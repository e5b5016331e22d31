// patch.js: "Apply mod...": a mod's patch file (fsutool patch) chosen beside the open archive,
// applied by the core as fsutool apply applies it, and the patched archive offered as a
// download named after the open archive. Refusals (a damaged patch, conflicts) are the core's
// messages. Touches: its file input, the downloads shelf and the message line.
import { offer } from './exports.js';
import { read_file } from './loading.js';

// `archive()` gives {bytes, name} of the open archive, or null; `say(text)` shows a message.
export function attach_patch({ fsu, input, shelf, archive, say, limit }) {
  input.addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    const open = archive();
    if (!open) return say('Open an FSU archive first.');
    const read = await read_file(file, limit);
    if (read.message) return say(read.message);
    let patched;
    try {
      patched = fsu.applyPatch(open.bytes, open.name, read.bytes, file.name);
    } catch (error) {
      return say(error.message);
    }
    const base = open.name.replace(/\.[^.]*$/, '') || 'UNITS';
    offer(shelf, new Blob([patched.bytes], { type: 'application/octet-stream' }), `${base}-modded.FSU`);
    say('Mod successfully applied!');
  });
}
