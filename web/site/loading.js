// Loading: starts the core's module and reads the files the person chose or dropped, for the
// page to hand to the core. Every rule about what a file holds is the core's (a dropped file is
// told apart by it too): this module only reads, refusing a file larger than the module's memory
// can take in.
// Touches: the core module (fsu.js) and the browser's File objects.
import { loadFsu } from './fsu.js';

export async function start_core() {
  return loadFsu();
}

const bytes_text = (n) => `${n.toLocaleString('en-US')} bytes`;

// Reads `file` into bytes, or gives {message} when it cannot be held: past `limit` it is refused
// before it is read, as reading it could end the page. Both sizes exactly, in bytes: a rounded
// unit could show the two the same.
export async function read_file(file, limit) {
  if (file.size > limit) {
    return { message: `Can't open "${file.name}": the file (${bytes_text(file.size)}) is larger than the page can hold (${bytes_text(limit)}).` };
  }
  try {
    return { bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch (e) {
    return { message: `Cannot read ${file.name}: ${e.message}` };
  }
}
