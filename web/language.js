// The page in the player's language: the one ?lang= names, else the one last
// chosen with the page's switch (remembered), else the first of the
// browser's languages (navigator.languages) that the game speaks, else its
// own French. Texts are written in French; a catalogue, compiled from the
// same po/NAME.po as the native game's, gives each other language. The HTML
// marks its texts with data-i18n (the element's text) or data-i18n="NAME"
// (its attribute NAME); the scripts with t().
import catalogues from './catalogue.js';

export const source = 'fr';
export const languages = [source, ...Object.keys(catalogues)];
const STORED = 'gronak-language';
let current = source;
const listeners = [];

// `text` in `lang`, or as written where it has no translation.
const translate = (lang, text) => catalogues[lang]?.[text] ?? text;
// `text` in the page's language.
export const t = (text) => translate(current, text);
// Marks a text for the catalogues without translating it here.
const marked = (text) => text;

// A message with its blanks filled: each %s takes the next value, %% is %.
export function fill(format, ...values) {
  let next = 0;
  return format.replace(/%[s%]/g, (m) => (m === '%%' ? '%' : String(values[next++] ?? '')));
}

export const language = () => current;

// TRANSLATORS: the name of your language in your language ("English"), on the
// page's switch.
const OWN_NAME = marked('français');
const ownName = (lang) => translate(lang, OWN_NAME);

// The first of a list of language tags ('de-DE', 'en', 'pt-BR') that the game
// speaks, each tried as 'pt_BR' and then 'pt', as gettext tries a locale.
export function fromTags(tags) {
  for (const tag of tags) {
    const [lang = '', region] = String(tag).split(/[-_]/);
    const names = region ? [`${lang.toLowerCase()}_${region.toUpperCase()}`, lang.toLowerCase()] : [lang.toLowerCase()];
    for (const name of names) if (languages.includes(name)) return name;
  }
  return source;
}

function stored() {
  try { return localStorage.getItem(STORED); } catch { return null; }
}

// The language to start in, and a message when ?lang= names none there is.
export function chooseLanguage(search = location.search, tags = navigator.languages ?? []) {
  const asked = new URLSearchParams(search).get('lang');
  if (asked !== null && languages.includes(asked)) return { language: asked, error: '' };
  const remembered = stored();
  const language = remembered !== null && languages.includes(remembered) ? remembered : fromTags(tags);
  // Said in the language the page takes instead, as the game's own bad values are.
  const error = asked === null ? ''
    : fill(translate(language, 'valeur refusée pour %s : \'%s\' (%s) ; %s'), 'lang', asked.slice(0, 40),
      languages.join(', '), ownName(language));
  return { language, error };
}

// The French of each marked element, as the HTML has it, kept before the
// first translation replaces it.
const originals = new Map();
function translatePage() {
  for (const el of document.querySelectorAll('[data-i18n]')) {
    const attribute = el.dataset.i18n;
    if (!originals.has(el)) originals.set(el, attribute ? el.getAttribute(attribute) : el.textContent.trim());
    const text = t(originals.get(el));
    if (attribute) el.setAttribute(attribute, text);
    else el.textContent = text;
  }
  document.documentElement.lang = current;
  for (const button of document.querySelectorAll('#languages button'))
    button.setAttribute('aria-pressed', String(button.lang === current));
}

// Shows the page in `lang` and tells whoever listens (the game).
export function setLanguage(lang) {
  current = languages.includes(lang) ? lang : source;
  translatePage();
  for (const listener of listeners) listener(current);
}
export const onLanguage = (listener) => listeners.push(listener);

// A catalogue as the game takes it: each text and its translation ended by
// a NUL, in UTF-8; empty for French.
export function catalogueBytes(lang = current) {
  const entries = Object.entries(catalogues[lang] ?? {});
  return new TextEncoder().encode(entries.map(([text, translation]) => `${text}\0${translation}\0`).join(''));
}

// The switch: a button for each language (the build writes them into the
// page), its code shown and named, and its name in its own language as its
// title; the choice is remembered, and a ?lang= in the address follows it,
// so that a reload keeps it.
for (const button of document.querySelectorAll('#languages button[lang]')) {
  const lang = button.lang;
  button.title = ownName(lang);
  button.addEventListener('click', () => {
    try { localStorage.setItem(STORED, lang); } catch { /* not remembered */ }
    const url = new URL(location.href);
    if (url.searchParams.has('lang')) {
      url.searchParams.set('lang', lang);
      history.replaceState(history.state, '', url);
    }
    if (lang !== current) setLanguage(lang);
  });
}

// Chosen and shown before the page's first paint (index.html blocks its
// rendering on this module), so that the page is painted in its language.
export const chosen = chooseLanguage();
setLanguage(chosen.language);
