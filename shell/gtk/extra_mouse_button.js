// Body of a function the shell calls in its own script world when mouse button
// 4 or 5 (back or forward) is pressed or released over the web view. Arguments:
// type, x, y (CSS pixels in the viewport), button, buttons, ctrlKey, shiftKey, altKey, metaKey.
// The modifier flags arrive as numbers (0 or 1). Returns false when the page cancelled the event.
const target = document.elementFromPoint(x, y) || document.documentElement;
if (!target) return true;
return target.dispatchEvent(new MouseEvent(type, {
  bubbles: true,
  cancelable: true,
  composed: true,
  view: window,
  detail: 1,
  clientX: x,
  clientY: y,
  button: button,
  buttons: buttons,
  ctrlKey: !!ctrlKey,
  shiftKey: !!shiftKey,
  altKey: !!altKey,
  metaKey: !!metaKey,
}));
