"use strict";
// Records every policy violation of the page for the test host to read.
window.violations = [];
document.addEventListener("securitypolicyviolation", function (event) {
  window.violations.push(event.effectiveDirective + " " + event.blockedURI);
});
