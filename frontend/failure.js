(function () {
  "use strict";

  // The client fills in what happened, where a retry leads (data-retry on the
  // card) and in how many milliseconds it tries again by itself (data-next-retry,
  // empty when it does not); each fill counts up data-filled. Until the first
  // fill, the button does nothing.
  var card = document.querySelector(".failure-card");
  var button = document.getElementById("retryButton");
  var line = document.getElementById("retryStatus");
  if (!card || !button) {
    return;
  }

  var buttonText = button.textContent;
  // An attempt stays on view at least this long, so that one refused at once is
  // still seen to have been made.
  var shortestAttempt = 1200;
  var attemptSince = 0;
  var retryAt = 0;
  var countdown = 0;
  var settling = 0;

  function say(text) {
    if (line) {
      line.textContent = text;
    }
  }

  function stopCountdown() {
    if (countdown) {
      window.clearInterval(countdown);
      countdown = 0;
    }
  }

  // The button and the line while an attempt is under way.
  function connecting() {
    stopCountdown();
    attemptSince = Date.now();
    button.disabled = true;
    button.textContent = "Подключение…";
    say("");
  }

  function tick() {
    var left = Math.ceil((retryAt - Date.now()) / 1000);
    if (left > 0) {
      say("Следующая попытка через " + left + " с");
    } else {
      // The client is trying now.
      connecting();
    }
  }

  // Waiting for the next attempt: the button is ready, the line counts down.
  function waiting() {
    settling = 0;
    attemptSince = 0;
    button.disabled = false;
    button.textContent = buttonText;
    stopCountdown();
    if (retryAt) {
      tick();
      // A quarter second keeps the shown second in step with the clock.
      countdown = window.setInterval(tick, 250);
    } else {
      say("");
    }
  }

  function filled() {
    var next = card.getAttribute("data-next-retry");
    retryAt = next ? Date.now() + Number(next) : 0;
    if (settling) {
      window.clearTimeout(settling);
      settling = 0;
    }
    var shown = attemptSince ? Date.now() - attemptSince : shortestAttempt;
    if (shown < shortestAttempt) {
      settling = window.setTimeout(waiting, shortestAttempt - shown);
    } else {
      waiting();
    }
  }

  button.addEventListener("click", function () {
    var target = card.getAttribute("data-retry");
    if (!target || button.disabled) {
      return;
    }
    connecting();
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

  // Every fill, the first and those after a failed attempt, ends the attempt on view.
  new MutationObserver(filled).observe(card, {
    attributes: true,
    attributeFilter: ["data-filled"],
  });
  if (card.hasAttribute("data-filled")) {
    filled();
  }
})();
