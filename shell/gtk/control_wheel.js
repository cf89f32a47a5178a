// Control with the wheel zooms the window: the shell changes the zoom and lets
// the event through, so the page's own listeners see it. This listener, in the
// shell's world and at document start, stops the page from also scrolling.
addEventListener('wheel', function (event) {
  if (event.ctrlKey) event.preventDefault();
}, {capture: false, passive: false});
