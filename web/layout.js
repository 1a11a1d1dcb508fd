// The LCD's size: the largest whole number of device pixels per LCD pixel at
// which the whole page fits the viewport. Loaded before the page's first
// paint (index.html blocks its rendering on it), so that the page is painted
// at its size and nothing moves when the game's script starts.
// Every LCD pixel is the same square on the screen. Tried from the largest
// down on the page itself, so that the scale depends on the viewport (and
// whether the text shows) and on nothing that came before.
const canvas = document.getElementById('lcd');
const root = document.documentElement;
function setScale(scale, ratio) {
  const css = `${(128 * scale) / ratio}px`;
  canvas.style.width = css;
  canvas.style.height = `${(64 * scale) / ratio}px`;
  root.style.setProperty('--lcd-width', css);
}
export function fit() {
  const ratio = devicePixelRatio || 1;
  // The viewport as the page at its smallest sees it: a phone's browser
  // widens its viewport to take in a page that overflows.
  setScale(1, ratio);
  const width = innerWidth, height = innerHeight;
  const fits = (scale, anyHeight) => {
    setScale(scale, ratio);
    return (anyHeight || root.scrollHeight <= height) && root.scrollWidth <= width;
  };
  const widest = Math.max(1, Math.floor((width - 48) * ratio / 128));
  // Down to the calculator's own size, 128 CSS pixels wide (where the width
  // has room for it): smaller, it is hard to read on a phone.
  const least = Math.min(widest, Math.ceil(ratio));
  for (let scale = Math.min(widest, Math.floor(height * ratio / 64)); scale >= least; --scale) {
    if (fits(scale, false)) return;
  }
  // A phone held upright that is too short for the page even then: the page
  // scrolls up and down whatever the scale, and the width alone limits it.
  if (height > width) {
    for (let scale = widest; scale > 1; --scale) if (fits(scale, true)) return;
  }
  for (let scale = least - 1; scale > 1; --scale) if (fits(scale, false)) return;
  // Too short at every scale (a phone held sideways under a versus match's
  // two keypads): a smaller LCD would not spare the scroll, only be harder
  // to read. The calculator's own size, where the width has room for it.
  for (let scale = least; scale > 1; --scale) if (fits(scale, true)) return;
  setScale(1, ratio);
}
addEventListener('resize', fit);
fit();
