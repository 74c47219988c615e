// Le attese sui descrittori, comuni al terminale e all'uscita POSIX (non fa parte del seme
// fra le piattaforme, che e' piattaforma.h).
#ifndef ATTESE_POSIX_H
#define ATTESE_POSIX_H

// Aspetta che il descrittore sia pronto per `evento` (POLLIN, POLLOUT); false se non c'e' da
// aspettare altro (un errore di poll che non sia un'interruzione).
bool aspetta_descrittore(int descrittore, short evento);

// Vero se l'operazione su `descrittore` appena fallita va ripresa: interrotta da un segnale, o
// che avrebbe bloccato (un descrittore lasciato non bloccante da un altro programma) e ora e'
// pronto per `evento`.
bool da_riprendere(int descrittore, short evento);

#endif
