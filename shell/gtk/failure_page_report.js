// What a local page shows, as JSON, for development builds' reports: the
// failure card, or the startup card; null on any other page.
const card = document.querySelector('.failure-card');
if (!card) {
  const line = document.getElementById('startupStatus');
  if (!line) return null;
  const retry = document.getElementById('startupRetry');
  return JSON.stringify({page: 'startup', status: line.textContent,
                         button: retry ? retry.textContent : null, href: location.href});
}
const button = document.getElementById('retryButton');
const box = button.getBoundingClientRect();
const openButton = document.getElementById('openButton');
const openBox = openButton.getBoundingClientRect();
return JSON.stringify({
  page: 'failure',
  title: document.getElementById('failureTitle').textContent,
  status: document.getElementById('failureStatus').textContent,
  retryStatus: document.getElementById('retryStatus').textContent,
  host: card.getAttribute('data-host'),
  kind: card.getAttribute('data-kind'),
  button: button.textContent,
  buttonDisabled: button.disabled,
  buttonX: box.left + box.width / 2, buttonY: box.top + box.height / 2,
  open: openButton.hidden ? null : openButton.textContent,
  openAddress: card.getAttribute('data-open'),
  openX: openBox.left + openBox.width / 2, openY: openBox.top + openBox.height / 2,
  width: innerWidth, height: innerHeight,
  bridge: typeof window.__QUOLVEX_BRIDGE__,
  history: history.length,
  href: location.href,
});
