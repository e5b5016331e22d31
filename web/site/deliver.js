// Deliver: one file the core wrote ({name, bytes}) offered as itself (not zipped), or written
// into a folder the person picks where "Write into a folder" is on, asking before it replaces.
// Touches: downloads and the File System Access folder (through exports.js).
import { can_write_folders, offer, write_into_folder } from './exports.js';

const overwrite_question = 'Some files already exists in this folder!\nDo you want to overwrite them?';

// True when the file went out.
export async function deliver_file(file, type, shelf, to_folder) {
  if (to_folder && can_write_folders()) {
    return (await write_into_folder([file], () => window.confirm(overwrite_question))) !== null;
  }
  offer(shelf, new Blob([file.bytes], { type }), file.name);
  return true;
}
