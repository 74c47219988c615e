// Impiccato: gli argomenti della riga di comando non servono e sono ignorati.
#include "impiccato.h"
#include "piattaforma.h"

int main()
{
    const uscita_standard uscita;
    return gioca();
}
