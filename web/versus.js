// Two players on one phone, tablet or computer: a keypad for each, one each
// side of the LCD, usable at the same time (each finger's key held and
// repeated on its own), and the "2 players" button that starts a versus
// match. The game says how many play (page.players); the keys of each keypad
// carry their player, the computer's keyboard is read by the game's table.

const REPEAT_AFTER_MS = 400, REPEAT_EVERY_MS = 100;
const SESSION_KEYS = new Set(['REWIND', 'SAVE', 'LOAD']);

export function setUpVersus({ page, push, keyValues, requestNewGame, keysToGame, fit, askFirst, game }) {
  const calculator = document.querySelector('.calculator');
  const hands = [...document.querySelectorAll('.hand[data-player]')];

  page.players = (count) => {
    const versus = count === 2;
    calculator.classList.toggle('versus', versus);
    for (const hand of hands) hand.hidden = !versus;
    document.getElementById('keypad').hidden = versus;
    held.forEach((_, pointer) => release(pointer));
    fit();
  };

  // Every finger on its own: a pointer's key is held, and repeated, until
  // that pointer is lifted, leaves the key or is lost.
  const held = new Map();  // pointerId -> timer
  const release = (pointer) => {
    clearTimeout(held.get(pointer));
    held.delete(pointer);
  };
  for (const hand of hands) {
    for (const button of hand.querySelectorAll('[data-key]')) {
      // The session's keys (rewind, save, load) are nobody's. The game
      // names its keys once it has started: asked at each press.
      const nobodys = SESSION_KEYS.has(button.dataset.key);
      const value = () => {
        const key = keyValues.get(button.dataset.key);
        return key === undefined || nobodys ? key : key | keyValues.get(`PLAYER${hand.dataset.player}`);
      };
      button.addEventListener('pointerdown', (event) => {
        if (event.button !== 0 || value() === undefined) return;
        if (button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
        release(event.pointerId);
        push(value());
        const repeat = () => { push(value()); held.set(event.pointerId, setTimeout(repeat, REPEAT_EVERY_MS)); };
        held.set(event.pointerId, setTimeout(repeat, REPEAT_AFTER_MS));
      });
      for (const type of ['pointerup', 'pointerleave', 'pointercancel'])
        button.addEventListener(type, (event) => release(event.pointerId));
      button.addEventListener('contextmenu', (event) => event.preventDefault());
      button.addEventListener('click', (event) => {
        if (event.detail === 0 && value() !== undefined) push(value());
      });
    }
  }
  const releaseAll = () => held.forEach((_, pointer) => release(pointer));
  addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });

  // Asked first where a game is in progress (page.js).
  document.getElementById('two-players').addEventListener('click', (event) => {
    keysToGame();
    askFirst(event.currentTarget, () => {
      const running = game();
      if (running) {
        running._gronak_new_games_versus(1);
        requestNewGame();
      }
    });
  });
}
