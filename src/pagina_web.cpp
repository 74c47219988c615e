// La pagina web: il terminale e' quello della pagina (xterm.js), e lo script della pagina fa
// da disciplina di linea. Le funzioni JavaScript chiamate qui sono in web/programma.mjs.
#include <emscripten.h>

#include "piattaforma.h"

// Aspetta un tasto senza eco; la pagina prima scarta quello che il giocatore aveva gia'
// scritto, come fa TCSAFLUSH sul terminale. Fuori da un terminale (le prove con node) la
// funzione della pagina torna subito.
EM_ASYNC_JS(void, tasto_dalla_pagina, (), { await Module.aspettaTasto(); });

void attendi_tasto()
{
    tasto_dalla_pagina();
}

// Una lettura dalla pagina aspetta sempre che arrivi una riga, o la fine: non torna mai
// "riprova piu' tardi", quindi qui non c'e' niente da aspettare.
void attendi_ingresso_pronto() {}
