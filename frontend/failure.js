(function () {
  "use strict";

  // The client fills in what happened and where a retry leads (data-retry on the
  // card); until it has, the button does nothing.
  var card = document.querySelector(".failure-card");
  var button = document.getElementById("retryButton");
  var status = document.getElementById("failureStatus");
  if (!card || !button) {
    return;
  }

  button.addEventListener("click", function () {
    var target = card.getAttribute("data-retry");
    if (!target) {
      return;
    }
    button.disabled = true;
    if (status) {
      status.textContent = "Подключаемся…";
    }
    // replace() keeps this page out of the history: a successful retry takes its place.
    window.location.replace(target);
  });

  // An address the client does not show in its window (data-open): the press
  // asks for it, and the client hands it to the system's browser, once per press.
  var open = document.getElementById("openButton");
  if (open) {
    open.addEventListener("click", function () {
      var address = card.getAttribute("data-open");
      if (address) {
        window.location.href = address;
      }
    });
  }

  // The client's retries by themselves and the end of a failed attempt re-enable it.
  new MutationObserver(function () {
    button.disabled = false;
  }).observe(card, { attributes: true, attributeFilter: ["data-attempt"] });
})();
