#!/usr/bin/env bash
# "Aide" and "Credits" in a real terminal: the help menu and its pages turned
# with the arrows, then the credits scrolling after the logo, a key pressed
# during the scroll echoed at the first stop, the second stop, the still
# screen, and back to the main menu.
source "$(dirname "$0")/lib/tmux.bash"
# Waits up to 10 s for the framed screen to read exactly $1 (eight rows).
screen_is() { [ "$(screen_rows 2>/dev/null)" = "$1" ]; }
wait_screen() {
  poll 10 screen_is "$1" || fail "never showed the screen:
$1
--- it shows:
$(screen_rows)"
}

B="                     "  # a blank row

help_menu="////// GRONAK ///////
******* Aide ********
* █ Commandes       X
*   Coups speciaux  |
*   Retour          |
*                   X
*********************
$B"
help_menu_on_moves="////// GRONAK ///////
******* Aide ********
*   Commandes       X
* █ Coups speciaux  |
*   Retour          |
*                   X
*********************
$B"
commands_1="////// GRONAK ///////
***** Commandes *****
*[DRTE] Deplacement X
*[GCHE] Deplacement |
*[CTRL] Coup de tete|
*[OPTN] Poing       v
*********************
$B"
commands_2="////// GRONAK ///////
***** Commandes *****
*[VARS] Coup de pied^
*[^] Pied a la tete |
*[ESC] Menu princ.  |
*[F6] Touche paniqueX
*********************
$B"
moves_1="////// GRONAK ///////
** Coups speciaux ***
*[CTRL][CTRL][CTRL] X
*L'ennemi est K.O.  |
*Force : 2          |
*                   v
*********************
$B"
moves_4="////// GRONAK ///////
** Coups speciaux ***
*[OPTN][OPTN][^]    ^
*L'ennemi           |
*tourbillonne       |
*Force : 5          X
*********************
$B"

new_server
$T new-session -d -x 80 -y 24 \
  "LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --speed 10; echo \$? > '$WORK/status'; sleep 600"

wait_for "┌─"
$T send-keys x
wait_screen "$main_menu"

# Aide: the help menu, the two pages of commands and back.
$T send-keys Down Enter
wait_screen "$help_menu"
$T send-keys Down
wait_screen "$help_menu_on_moves"
$T send-keys Up Enter
wait_screen "$commands_1"
$T send-keys Down
wait_screen "$commands_2"
# Down on the last page and Enter on a page do nothing.
$T send-keys Down Enter Left
sleep 0.3
wait_screen "$commands_2"
$T send-keys Up
wait_screen "$commands_1"
# Esc comes back to the help menu, marker on "Commandes" again.
$T send-keys Escape
wait_screen "$help_menu"
$T send-keys Down Enter
wait_screen "$moves_1"
$T send-keys Down Down Down
wait_screen "$moves_4"
# Two escapes: the help menu, then the main menu.
$T send-keys Escape
wait_screen "$help_menu"
$T send-keys Escape
wait_screen "$main_menu"

# Credits: the logo first (any key ends it once it has played), then the
# scroll; a key pressed while the lines go up is echoed at the first stop.
$T send-keys Down Down Enter
sleep 0.1
$T send-keys x
wait_for "Programmation et"
$T send-keys k
first_stop="$B
$B
 GRONAK version 1.00 
 (c)2003 QEV studios 
     QEV studios     
$B
$B
k                    "
wait_screen "$first_stop"

# The fresh key: line 28 goes on after the echoed k and fills its row.
$T send-keys Enter
second_stop="kE-mail: qev.studios@
$B
        example.com  
$B
ICQ: 555-0142        
       (KraTK)       
$B
$B"
wait_screen "$second_stop"

$T send-keys Enter
final_screen="$B
   GRONAK 1.00 est   
    disponible sur   
   www.example.org   
    LE site de la    
      Graph 100      
$B
$B"
wait_screen "$final_screen"
$T send-keys Enter
wait_screen "$main_menu"

# And out through the exit screen.
quit_from_menu
expect_clean_exit
echo "ok: help and credits"
