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

  if (status) {
    try {
      // URL.host already carries ":port" only when the port is not the scheme's default.
      var parsed = new URL(target);
      status.textContent = "Подключаемся к " + parsed.host + "…";
    } catch (error) {
      status.textContent = "Подключаемся к серверу…";
    }
  }

  // The card's pause is spent opening the connection (and TLS) that the
  // navigation will use; nothing is requested over it before the navigation.
  try {
    var preconnect = document.createElement("link");
    preconnect.rel = "preconnect";
    preconnect.href = new URL(target).origin;
    document.head.appendChild(preconnect);
  } catch (error) {
    // Without it the navigation opens its own connection.
  }

  // Lets the local page paint once before the remote navigation starts; replace()
  // leaves no history entry, so going back never returns here.
  window.setTimeout(function () {
    window.location.replace(target);
  }, 120);
})();
