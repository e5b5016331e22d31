// Help: "?" (or the Help button) opens the list of keys and gestures; About shows the version,
// the build's date and the licences of the libraries inside the page (about.json, written when
// the site is built). Both are modal dialogs that Escape closes.
// Touches: its two dialogs and their buttons.

const keys = [
  ['?', 'This list of keys and gestures'],
  ['Space (picture, bars)', 'Play or stop'],
  ['Arrow keys (bars)', 'The next or previous azimuth, frame or slope'],
  ['Up, Down, Home, End, letters (items)', 'Choose an item; letters jump to a name'],
  ['Ctrl++, Ctrl+-, Ctrl+0 (picture)', 'Larger view, smaller view, actual size'],
  ['Ctrl+wheel, pinch', 'Zoom about the pointer in whole steps'],
  ['Drag (picture larger than its frame)', 'Pan'],
  ['Pointer or tap on the picture', 'Index, colour and kind of that pixel'],
  ['Arrow keys (palette)', 'Move between colours; Enter marks that colour\'s pixels'],
  ['Escape', 'Close a dialog or the item drawer; clear the palette\'s mark'],
];

function typing(target) {
  return target instanceof HTMLElement && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName) && target.type !== 'range' && target.type !== 'checkbox');
}

export function setup_help($) {
  const list = $('help-keys');
  list.replaceChildren(...keys.flatMap(([key, what]) => {
    const dt = document.createElement('dt');
    dt.textContent = key;
    const dd = document.createElement('dd');
    dd.textContent = what;
    return [dt, dd];
  }));
  const help = $('help-dialog');
  const about = $('about-dialog');
  $('help-open').addEventListener('click', () => help.showModal());
  $('about-open').addEventListener('click', () => show_about($, about));
  for (const dialog of [help, about]) {
    dialog.querySelector('.close').addEventListener('click', () => dialog.close());
  }
  document.addEventListener('keydown', (e) => {
    if (e.key !== '?' || e.ctrlKey || e.altKey || e.metaKey || typing(e.target) || help.open) return;
    e.preventDefault();
    if (about.open) about.close();
    help.showModal();
  });
}

let about_text = null;

async function show_about($, dialog) {
  if (!about_text) {
    try {
      about_text = await (await fetch('about.json')).json();
    } catch {
      about_text = { version: '?', built: '?', licences: [] };
    }
    $('about-version').textContent = `Version ${about_text.version}, built ${about_text.built}`;
    $('about-licences').replaceChildren(...about_text.licences.map(({ name, text }) => {
      const details = document.createElement('details');
      const summary = document.createElement('summary');
      summary.textContent = name;
      const pre = document.createElement('pre');
      pre.textContent = text;
      details.append(summary, pre);
      return details;
    }));
  }
  dialog.showModal();
}
