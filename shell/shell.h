// The screens around the fight.
#pragma once

namespace shell {

// The game's entry: the intro, then the main menu until "Quitter".
void main();
// Draws the main menu and returns the line taken: 1..4.
int menu_principal();
// The exit screen.
void end();
void help();
void credits();
// The panic screen: fake calculations until a key is pressed.
void pause();

}  // namespace shell
