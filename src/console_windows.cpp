// La console di Windows: un tasto senza eco, come fa PAUSE, e l'attesa dello standard input.
#include <conio.h>
#include <windows.h>

#include "piattaforma.h"

// Solo una console vera ha un modo: un file, una pipe o NUL (per cui _isatty direbbe di si')
// non hanno nessuno che prema un tasto.
void attendi_tasto()
{
    HANDLE ingresso = GetStdHandle(STD_INPUT_HANDLE);
    DWORD modo = 0;
    if (ingresso == nullptr || ingresso == INVALID_HANDLE_VALUE ||
        GetConsoleMode(ingresso, &modo) == 0) {
        return;
    }
    // I tasti speciali (frecce, funzione) arrivano come due codici: si prende anche il secondo.
    const int tasto = _getch();
    if (tasto == 0 || tasto == 0xE0) {
        _getch();
    }
}

// Le letture di Windows non rispondono "riprova piu' tardi"; se capitasse, una pausa breve
// evita di girare a vuoto.
void attendi_ingresso_pronto()
{
    Sleep(10);
}

// Le console e le pipe di Windows non rispondono "riprova piu' tardi": std::cout resta com'e'.
uscita_standard::uscita_standard() = default;
uscita_standard::~uscita_standard() = default;
