// Says on the page itself when the page cannot start. Opened from disk
// (file://), a browser refuses the page's modules and workers, so the page
// would draw its form and do nothing; any other failure to load its scripts
// leaves the same silence. A classic script: it runs where modules do not.
(function () {
  'use strict';
  function show(lines) {
    var box = document.getElementById('start-problem');
    if (!box) return;
    box.replaceChildren();
    lines.forEach(function (line) {
      var p = document.createElement('p');
      if (typeof line === 'string') p.textContent = line;
      else {
        var code = document.createElement('code');
        code.textContent = line.code;
        p.append(line.before || '', code, line.after || '');
      }
      box.append(p);
    });
    box.hidden = false;
  }
  if (location.protocol === 'file:') {
    document.addEventListener('DOMContentLoaded', function () {
      show(['This page cannot run opened from a file: browsers refuse its scripts and workers on file:// addresses.',
            { before: 'Serve its folder and open it over http instead, for instance in the folder that holds index.html: ',
              code: 'python3 -m http.server 8000', after: ', then visit http://127.0.0.1:8000/.' }]);
    });
    return;
  }
  // The page's module sets window.voxkilnPage as it starts; modules run
  // before the load event.
  window.addEventListener('load', function () {
    if (window.voxkilnPage) return;
    show(['The page could not start: this browser did not load or run its scripts (JavaScript modules and ' +
          'WebAssembly are needed). Reload it, or try a current Firefox, Chrome or Safari.']);
  });
})();
