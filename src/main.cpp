// Impiccato: gli argomenti della riga di comando non servono e sono ignorati.
#include "impiccato.h"

int main()
{
    return gioca();
}
