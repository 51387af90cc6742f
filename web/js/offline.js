// Registers the page's service worker (sw.js), which keeps the page's own
// files so that the page opens and converts with the network gone. Pages
// opened from a file: address, or in a browser without service workers,
// work as before, online.
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch((error) => {
    console.warn(`the page will not work offline: ${error.message}`);
  });
}
