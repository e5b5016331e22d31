// The status bar (the window's panels: "N items", "#N", what was last done, "N images", the
// image's name) and the item's name above the picture on a phone, as the core's view state
// gives them: each text goes with the part it tells of, so none outlives a change.
// Touches: those texts only.
import { set_text } from './bars.js';

export function setup_status($, fsu) {
  fsu.onChange(({ parts, state }) => {
    if (!parts.status && !parts.item && !parts.archive) return;
    const { status, item } = state;
    set_text($('status-items'), status.items);
    set_text($('status-item'), status.item);
    set_text($('status-export'), status.message);
    set_text($('status-images'), status.images);
    set_text($('status-name'), status.image);
    set_text($('view-item'), item.index >= 0 ? `#${item.index + 1} ${item.name}` : '');
  });
}
