// Launch: the installed app opens the .fsu (and COMMON.FS) files the system hands it through
// the File Handling API, where the browser has it, as a drop of those files would.
// Touches: window.launchQueue only.
export function setup_launch(open_files) {
  if (!('launchQueue' in window)) return;
  window.launchQueue.setConsumer(async (params) => {
    open_files(await Promise.all((params.files ?? []).map((handle) => handle.getFile())));
  });
}
