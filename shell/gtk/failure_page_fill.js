// Fills the failure card, run in the shell's own world with `title`, `status`,
// `kind`, `host`, `target`, `attempt`, `next` (ms, or -1), `filled` and `open`;
// false when the document is not the failure page.
const card = document.querySelector('.failure-card');
if (!card) return false;
document.getElementById('failureTitle').textContent = title;
document.getElementById('failureStatus').textContent = status;
card.setAttribute('data-kind', kind);
card.setAttribute('data-host', host);
card.setAttribute('data-retry', target);
card.setAttribute('data-attempt', String(attempt));
card.setAttribute('data-next-retry', next >= 0 ? String(next) : '');
card.setAttribute('data-filled', String(filled));
card.setAttribute('data-open', open);
const openButton = document.getElementById('openButton');
if (openButton) openButton.hidden = !open;
document.title = title;
return true;
