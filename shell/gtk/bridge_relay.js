// Runs in the client's own script world of the top-level document only: pages
// and their frames never see the message handler or the invocation key.
(function () {
  'use strict';
  var key = @INVOCATION_KEY@;
  var handler = window.webkit.messageHandlers[@HANDLER_NAME@];
  document.addEventListener('quolvex-bridge-invoke', function (event) {
    var request;
    try {
      request = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    function answer(result) {
      result.id = request.id;
      document.dispatchEvent(new CustomEvent('quolvex-bridge-answer', { detail: JSON.stringify(result) }));
    }
    handler.postMessage({
      key: key,
      url: window.location.href,
      // A lone surrogate has no UTF-8 form: the client would not read the
      // message at all. It becomes U+FFFD, as it would in any UTF-8 text.
      command: String(request.command).toWellFormed(),
      args: JSON.stringify(request.args)
    }).then(function (result) {
      // The client answers with {refused: text} or {value: value}.
      if (result && typeof result.refused === 'string') {
        answer({ ok: false, message: result.refused });
      } else {
        answer({ ok: true, value: result && result.value !== undefined ? result.value : null });
      }
    }, function (error) {
      // The rejection arrives as an Error; pages get its text.
      answer({ ok: false, message: error && error.message !== undefined ? String(error.message) : String(error) });
    });
  });
})();
