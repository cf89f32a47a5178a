// Runs in the client's own script world at the start of each top-level document,
// and acts on the window's first page alone. It opens the connection (TLS
// included) that the hand-over to the application will use as soon as that page's
// document exists: the page's own script runs only once its stylesheet and script
// have arrived, some tens of milliseconds later.
(function () {
  'use strict';
  if (window.location.href !== @FIRST_ADDRESS@) {
    return;
  }
  var hint = document.createElement('link');
  hint.rel = 'preconnect';
  hint.href = @APP_ORIGIN@;
  // The engine acts on the hint as it is inserted; taken out again at once, it
  // leaves the document as the page wrote it.
  document.documentElement.appendChild(hint);
  hint.remove();
})();
