// What the page's own modules tell the player, in one place: the kept game
// set aside (store.js) and the tab that keeps it (tabs.js).
export const texts = {
  setAsideWhere: (number) => `set-aside game ${number} in the page's storage`,
  setAsideNoRoom: 'there is no room for a copy of it in the page\'s storage',
  setAsideRefused: 'the browser would not let the page keep a copy of it',
  setAsideGone: 'it is no longer there',
  keptElsewhere: 'This game is kept in another tab: what you play here is not kept.',
  takeOver: 'Take it over here',
  takenOver: 'Another tab has taken this game over: what you play here is not kept.',
  takeBack: 'Take it back',
};
