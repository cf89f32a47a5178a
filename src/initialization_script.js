Object.defineProperty(window, '__QUOLVEX_DESKTOP__', { value: true, configurable: false });
Object.defineProperty(window, '__QUOLVEX_TARGET_URL__', { value: @APP_URL@, configurable: false });
window.addEventListener('DOMContentLoaded', function () {
  if (document.documentElement) {
    document.documentElement.dataset.quolvexDesktop = '1';
  }
}, { once: true });
document.addEventListener('click', function (event) {
  var anchor = event.target instanceof Element ? event.target.closest('a[href]') : null;
  if (!anchor || anchor.target !== '_blank') {
    return;
  }
  var url;
  try {
    url = new URL(anchor.href, window.location.href);
  } catch (_) {
    return;
  }
  var linkHost = (url.hostname || '').replace(/^www\./i, '').toLowerCase();
  var appHost = (@APP_HOST@ || '').replace(/^www\./i, '').toLowerCase();
  var web = url.protocol === 'http:' || url.protocol === 'https:';
  if (url.protocol === 'mailto:' || (web && linkHost !== appHost)) {
    event.preventDefault();
    window.location.href = url.href;
  }
}, true);
