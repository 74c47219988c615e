// L'attesa di un tasto su Windows, come fa PAUSE: un tasto della console, senza eco.
#include <conio.h>
#include <io.h>

#include <cstdio>

#include "impiccato.h"

// Con l'ingresso da un file o da una pipe non c'e' nessuno che prema un tasto.
void attendi_tasto()
{
    if (_isatty(_fileno(stdin)) == 0) {
        return;
    }
    // I tasti speciali (frecce, funzione) arrivano come due codici: si prende anche il secondo.
    const int tasto = _getch();
    if (tasto == 0 || tasto == 0xE0) {
        _getch();
    }
}
