// Impiccato: il programma dalla riga di comando.
#include <cstddef>

#include "impiccato.h"
#include "piattaforma.h"

int main(int argc, char* argv[])
{
    const uscita_standard uscita;
    // Chi avvia il programma puo' non dargli nemmeno il suo nome (argc 0: Linux da' un nome
    // vuoto, altri sistemi no).
    const auto quanti = static_cast<std::size_t>(argc > 0 ? argc - 1 : 0);
    return esegui_comando({argc > 0 ? argv + 1 : argv, quanti});
}
