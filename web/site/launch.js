// Launch: the installed app opens the .fsu (and COMMON.FS) files the system hands it through
// the File Handling API, where the browser has it, as a drop of those files would.
// Touches: window.launchQueue only.
import { sort_dropped } from './loading.js';

export function setup_launch(open_common, open_archive) {
  if (!('launchQueue' in window)) return;
  window.launchQueue.setConsumer(async (params) => {
    const got = await Promise.all((params.files ?? []).map((handle) => handle.getFile()));
    const { common, archive } = sort_dropped(got);
    if (common) await open_common(common);
    if (archive) await open_archive(archive);
  });
}
