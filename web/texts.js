// What the page's own modules tell the player, in one place: the kept game
// set aside (store.js) and the tab that keeps it (tabs.js). Each is looked
// up in the page's language when it is said.
import { t, fill } from './language.js';

export const texts = {
  setAsideWhere: (number) => fill(t('la réserve de la page (n° %s)'), number),
  setAsideNoRoom: () => t('la mémoire de la page n\'a pas de place pour une copie'),
  setAsideRefused: () => t('le navigateur n\'a pas laissé la page en garder une copie'),
  setAsideGone: () => t('elle n\'y est plus'),
  keptElsewhere: () => t('Cette partie est gardée dans un autre onglet : ce que tu joues ici n\'est pas gardé.'),
  takeOver: () => t('La prendre ici'),
  takenOver: () => t('Un autre onglet a repris cette partie : ce que tu joues ici n\'est pas gardé.'),
  takeBack: () => t('La reprendre'),
};
