// The whole archive's export in a worker, with a module of its own, so the page stays live and
// Cancel can end it at once (the page terminates the worker): it opens the files it is given,
// runs the core's export of every item and posts progress, then the files, or the message.
// Touches: the core module only.
import { loadFsu } from './fsu.js';

self.onmessage = async ({ data }) => {
  try {
    const fsu = await loadFsu();
    for (const [opened] of [[fsu.openCommon(data.common, data.commonName)], [fsu.openArchive(data.archive, data.archiveName)]]) {
      if (!opened.ok) {
        self.postMessage({ kind: 'failed', message: opened.message });
        return;
      }
    }
    const files = fsu.exportAll(data.settings, data.format, (done, count) =>
      self.postMessage({ kind: 'progress', done, count }));
    // passedOver rides beside the array: a message keeps only an array's elements.
    self.postMessage({ kind: 'done', files, passedOver: files.passedOver ?? [] }, files.map((f) => f.bytes.buffer));
  } catch (e) {
    self.postMessage({ kind: 'failed', message: e.message });
  }
};
