// Impiccato: il programma dalla riga di comando.
#include "impiccato.h"
#include "piattaforma.h"

int main(int argc, char* argv[])
{
    const uscita_standard uscita;
    return esegui_comando(argc - 1, argv + 1);
}
