// The status bar (the window's panels: "N items", "#N", what was last done, "N images", the
// image's name) and the item's name above the picture on a phone, as the core's view state
// gives them: each text goes with the part it tells of, so none outlives a change.
// Touches: those texts only.
export function setup_status($, fsu) {
  const panels = [['status-items', 'items'], ['status-item', 'item'], ['status-export', 'message'], ['status-images', 'images'], ['status-name', 'image']].map(([id, key]) => [$(id), key]);
  let last = {}; // the texts written, so that a bar step reads no element
  let named = '';
  fsu.onChange(({ parts, state }) => {
    if (parts.status) {
      for (const [element, key] of panels) {
        if (state.status[key] !== last[key]) element.textContent = state.status[key];
      }
      last = state.status;
    }
    if (!parts.item && !parts.archive) return;
    const { item } = state;
    const text = item.index >= 0 ? `#${item.index + 1} ${item.name}` : '';
    if (text !== named) $('view-item').textContent = text;
    named = text;
  });
}
