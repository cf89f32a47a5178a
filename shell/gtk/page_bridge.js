// The page bridge as pages see it: window.__QUOLVEX_BRIDGE__.invoke(command, args)
// returns a promise. Invocations travel as DOM events on the top document to a
// relay in a script world of the client's own, which pages cannot reach.
(function () {
  'use strict';
  var pending = new Map();
  var nextId = 1;
  document.addEventListener('quolvex-bridge-answer', function (event) {
    var answer;
    try {
      answer = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    var waiting = pending.get(answer.id);
    if (!waiting) {
      return;
    }
    pending.delete(answer.id);
    if (answer.ok) {
      waiting.resolve(answer.value);
    } else {
      waiting.reject(answer.message);
    }
  });
  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var name = String(command);
      var detail;
      try {
        detail = JSON.stringify({ id: id, command: name, args: args === undefined ? null : args });
      } catch (_) {
        // Arguments that JSON cannot carry (cycles, BigInt, nesting too deep)
        // travel as null: the access decision reads the name, and every
        // invocation gets the client's answer.
        detail = JSON.stringify({ id: id, command: name, args: null });
      }
      pending.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent('quolvex-bridge-invoke', { detail: detail }));
    });
  }
  Object.defineProperty(window, '__QUOLVEX_BRIDGE__', {
    value: Object.freeze({ invoke: invoke }),
    configurable: false
  });
})();
