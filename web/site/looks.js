// Looks: the light and the dark theme. "System" follows prefers-color-scheme as it changes;
// Light and Dark are kept in the settings.
// Touches: the root element's data-theme and the Theme field.

export function setup_looks(ctx) {
  const select = ctx.$('theme');
  const query = window.matchMedia('(prefers-color-scheme: dark)');
  const apply = () => {
    const theme = ctx.settings.theme === 'system' ? (query.matches ? 'dark' : 'light') : ctx.settings.theme;
    document.documentElement.dataset.theme = theme;
    document.querySelector('meta[name=theme-color]')?.setAttribute('content', theme === 'dark' ? '#1d2024' : '#e9ecef');
  };
  select.value = ctx.settings.theme;
  select.addEventListener('change', () => {
    ctx.settings.theme = select.value;
    ctx.save();
    apply();
  });
  query.addEventListener('change', apply);
  apply();
}
