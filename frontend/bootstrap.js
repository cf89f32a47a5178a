(function () {
  "use strict";

  var status = document.getElementById("startupStatus");
  var target = String(window.__QUOLVEX_TARGET_URL__ || "").trim();

  var accepted =
    /^https:\/\//i.test(target) ||
    /^http:\/\/(?:localhost|127\.0\.0\.1|\[::1\])(?::\d+)?(?:\/|$)/i.test(target);

  if (!accepted) {
    if (status) {
      status.textContent = "Не удалось определить адрес сервера.";
    }
    return;
  }

  // URL.host already carries ":port" only when the port is not the scheme's default.
  var host = "";
  try {
    host = new URL(target).host;
  } catch (error) {
    host = "";
  }
  var connectingText = host ? "Подключаемся к " + host + "…" : "Подключаемся к серверу…";
  if (status) {
    status.textContent = connectingText;
  }

  // A server that accepts the connection and never answers would leave the card
  // as it is for as long as the engine waits: after a while the card says so,
  // asks again and offers to start over.
  var patience = 8000;
  var silenceTimer = 0;
  var retryButton = null;
  var askedAgain = false;

  function expectAnswer() {
    window.clearTimeout(silenceTimer);
    silenceTimer = window.setTimeout(noAnswer, patience);
  }

  function noAnswer() {
    if (status) {
      status.textContent =
        (host ? "Сервер " + host + " не отвечает." : "Сервер не отвечает.") + " Ждём ответа…";
    }
    if (retryButton || !status || !status.parentNode) {
      return;
    }
    retryButton = document.createElement("button");
    retryButton.type = "button";
    retryButton.id = "startupRetry";
    retryButton.className = "retry-button startup-retry";
    retryButton.textContent = "Повторить";
    retryButton.addEventListener("click", function () {
      status.textContent = connectingText;
      retryButton.remove();
      retryButton = null;
      expectAnswer();
      window.location.replace(target);
    });
    status.parentNode.appendChild(retryButton);
    // The engine paints no page while a navigation from it waits in the page's own
    // process, as the first one does: the card would say nothing on screen. Asked
    // again, the request goes from a process of its own and the card shows. Later
    // requests start there already and are left to run.
    if (!askedAgain) {
      askedAgain = true;
      window.stop();
      window.location.replace(target);
    }
  }

  // Lets the local page paint once before the remote navigation starts; replace()
  // leaves no history entry, so going back never returns here.
  window.setTimeout(function () {
    window.location.replace(target);
    // A target the engine cannot load leaves the page as it is, with nothing to wait for.
    if (host) {
      expectAnswer();
    }
  }, 120);
})();
