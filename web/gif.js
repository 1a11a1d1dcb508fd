// "Save GIF": the game so far (during a playback, the recording) as an
// animated GIF. The game plays it back at 1x on a virtual clock and hands
// over each frame, the rectangle of the LCD that changed and how long it
// stays; omggif (npm) writes them as they are, and the browser downloads
// the GIF. The frames are the native `gronak --gif`'s, from the same C++.
// The encoder is fetched the first time a GIF is asked for, not with the
// page: few visits make one (the service worker keeps it for offline use).
import { t } from './language.js';

let GifWriter = null;  // omggif's, once fetched
let fetching = null;
function fetchEncoder() {
  fetching ??= import('./omggif.js').then((module) => { GifWriter = module.GifWriter; },
    () => { fetching = null; });  // asked again at the next press
  return fetching;
}

const LCD_WIDTH = 128, LCD_HEIGHT = 64;
const KEEP_IN_PLACE = 1;  // each frame is drawn over the one before

let gif = null;  // the GIF being made: { scale, palette, frames, began }

// LZW codes are at most 12 bits a pixel, in sub-blocks of 255 bytes; a frame
// adds its control block and descriptor. A buffer this large always holds
// the GIF (omggif writes into one it is given).
const worstCase = (frames, paletteBytes) =>
  64 + paletteBytes + frames.reduce((sum, f) => sum + 32 + Math.ceil(f.pixels.length * 1.5 * 256 / 255) + 1, 0);

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'image/gif' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // Once the browser has taken the download.
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The calls the game makes, merged into the page object it is given.
export const gifCalls = {
  gifBegin(scale, dark, light) {
    gif = { scale, palette: [light, dark], frames: [], began: performance.now() };
  },
  // `lcd`: the whole LCD as it is from this frame on, 1 a dark pixel; the
  // frame stores its rectangle (x, y, width, height), scaled.
  gifFrame(lcd, x, y, width, height, delay) {
    const s = gif.scale;
    const pixels = new Uint8Array(width * s * height * s);
    let at = 0;
    for (let row = y; row < y + height; ++row) {
      const line = pixels.subarray(at, at + width * s);
      for (let column = 0; column < width * s; ++column) line[column] = lcd[row * LCD_WIDTH + x + Math.floor(column / s)];
      at += width * s;
      for (let copy = 1; copy < s; ++copy, at += width * s) pixels.copyWithin(at, at - width * s, at);
    }
    gif.frames.push({ x, y, width, height, delay, pixels });
  },
  // Writes the GIF and hands it to the browser: '' when done, else why not.
  gifEnd(name) {
    const { scale: s, palette, frames, began } = gif;
    gif = null;
    if (!GifWriter) return t('l\'encodeur de GIF ne se charge pas (hors ligne ?)');
    const encoding = performance.now();
    try {
      const buffer = new Uint8Array(worstCase(frames, palette.length * 3));
      // No loop: it plays once and its last picture stays.
      const writer = new GifWriter(buffer, LCD_WIDTH * s, LCD_HEIGHT * s, { palette });
      for (const f of frames)
        writer.addFrame(f.x * s, f.y * s, f.width * s, f.height * s, f.pixels, { delay: f.delay, disposal: KEEP_IN_PLACE });
      const bytes = buffer.subarray(0, writer.end());
      // For the bench: the game's playback, then the encoding, in ms.
      document.documentElement.dataset.gifTimes = `${encoding - began},${performance.now() - encoding},${bytes.length}`;
      download(bytes, name);
      return '';
    } catch (error) {
      return String(error?.message ?? error);
    }
  },
  gifDrop() { gif = null; },
};

// The button (beside New game, in a game and in a playback alike) asks the
// game for the GIF as a key of the session, as Rewind does, once the encoder
// is there (or could not be fetched: the game then says so).
export function setUpGifButtons(push, keyValue) {
  for (const button of document.querySelectorAll('[data-gif]')) {
    button.addEventListener('click', async () => {
      await fetchEncoder();
      const value = keyValue('GIF');
      if (value !== undefined) push(value);
    });
  }
}
